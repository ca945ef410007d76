// The program's command line: its own options, the ones Qt takes, and links. Read before anything opens a window,
// so --help and --version work without a display.
#pragma once

#include <QString>
#include <QStringList>

namespace lu {

struct CommandLine {
    enum class Action { run, help, version, misuse };
    Action action = Action::run;
    QString error; // misuse: one line naming the argument
};

// arguments[0] is the program. The first of --help, --version or a misuse decides; otherwise the program runs.
// The address itself is checked later, by resolveApiBase: it may also come from the environment.
CommandLine readCommandLine(const QStringList &arguments);

QString helpText(const QString &defaultApiBase);
QString versionText();

} // namespace lu
