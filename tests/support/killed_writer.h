// A writer process killed at a random moment mid-work, for tests that files written whole survive it.
#pragma once

#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <optional>

#include <csignal>

namespace lumora::test {

// Starts the writer, waits until it reports work, kills it with SIGKILL within `maxDelayMs`, and gives the highest
// number it printed (one per finished write), or `finished` when it printed none. None when it did not run or was
// not killed.
inline std::optional<qint64> killWriterMidWork(const QString &program, const QStringList &arguments, int maxDelayMs,
                                               qint64 finished)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(program, arguments);
    if (!writer.waitForStarted() || !writer.waitForReadyRead(30000))
        return std::nullopt;
    QTest::qWait(int(QRandomGenerator::global()->bounded(maxDelayMs)));
    if (::kill(pid_t(writer.processId()), SIGKILL) != 0 || !writer.waitForFinished(30000)
        || writer.exitStatus() != QProcess::CrashExit)
        return std::nullopt;
    for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            finished = std::max(finished, line.toLongLong());
    }
    return finished;
}

} // namespace lumora::test
