/*
 * Decides from the arguments alone whether to run, print help or the version, or refuse the
 * command line, and supplies the two texts to print. readCommandLine walks the arguments once and
 * returns at the first one that settles the matter. It keeps no option values: resolveApiBase and
 * resolveProxy search the same arguments for themselves, so the forms accepted here have to match
 * those optionValue understands.
 */
#include "command_line.h"

#include "deep_links.h"
#include "package_info.h"

#include <QSet>

namespace lu {

namespace {

// Qt reads these itself (QGuiApplication, the X11 platform, Qt Quick Controls' style), with one dash or two.
const QSet<QString> &qtOptionsWithValue()
{
    // Names are stored without dashes, because readCommandLine strips them before looking here.
    // Each of these uses up the following argument.
    static const QSet<QString> names{
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("geometry"),
        QStringLiteral("qwindowtitle"), QStringLiteral("title"),          QStringLiteral("qwindowicon"),
        QStringLiteral("icon"),     QStringLiteral("display"),            QStringLiteral("name"),
        QStringLiteral("visual"),   QStringLiteral("session"),            QStringLiteral("style")};
    return names;
}

const QSet<QString> &qtFlags()
{
    // These stand alone; a name listed here by mistake would leave its value to be read as a link.
    static const QSet<QString> names{QStringLiteral("reverse"), QStringLiteral("sync"), QStringLiteral("nograb"),
                                     QStringLiteral("dograb")};
    return names;
}

CommandLine misuse(QString error)
{
    return {CommandLine::Action::misuse, std::move(error)};
}

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    const QString apiBase = QStringLiteral("--api-base");
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // After "--" even "--help" is checked as a link, and so is a lone "-" anywhere.
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            // Only the scheme prefix is tested here; DeepLinks::accept applies the length limit
            // and strict URL parsing on delivery.
            if (DeepLinks::linksIn({arg}).isEmpty())
                return misuse(QStringLiteral("'%1' is not a %2: link").arg(arg, DeepLinks::scheme()));
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Order matters: "--help --bogus" shows the help, while "--bogus --help" is a misuse.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return {CommandLine::Action::help, {}};
        if (arg == QLatin1String("--version"))
            return {CommandLine::Action::version, {}};
        // A continue inside the inner loop would only move on to the next option name, so this
        // flag carries the match out to the outer loop.
        bool takenWithValue = false;
        for (const QString &option : {apiBase, QStringLiteral("--proxy")}) {
            if (arg == option) {
                if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                    return misuse(QStringLiteral("%1 needs a URL").arg(option));
                ++i;
                takenWithValue = true;
                break;
            }
            if (arg.startsWith(option + QLatin1Char('='))) {
                // Equal sizes mean nothing follows the "=": "--proxy=" has 8 characters, one more
                // than the option's 7.
                if (arg.size() == option.size() + 1)
                    return misuse(QStringLiteral("%1 needs a URL").arg(option));
                takenWithValue = true;
                break;
            }
        }
        if (takenWithValue)
            continue;
        // Both "-platform" and "--platform" become "platform".
        const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        // The debugger option carries its value after "=", so it is matched by prefix and uses up
        // no further argument.
        if (qtFlags().contains(name) || name.startsWith(QLatin1String("qmljsdebugger=")))
            continue;
        if (qtOptionsWithValue().contains(name)) {
            if (i + 1 >= arguments.size())
                return misuse(QStringLiteral("%1 needs a value").arg(arg));
            // Steps over the value, or the "xcb" of "-platform xcb" would be refused as a bad
            // link.
            ++i;
            continue;
        }
        return misuse(QStringLiteral("unknown option '%1'").arg(arg));
    }
    return {};
}

QString helpText(const QString &defaultApiBase)
{
    // The text ends with its own newline, as versionText does, so a caller need not add one.
    return QStringLiteral(
               "Usage: lumora [OPTION]... [LINK]...\n"
               "Watch the films, series and live channels of a Lumora subscription.\n"
               "\n"
               "Options:\n"
               "  --api-base URL  the service's API address (https; plain http only on this computer)\n"
               "  --proxy URL     the proxy for every request: http://[USER:PASSWORD@]HOST:PORT,\n"
               "                  socks5://HOST:PORT, or direct (default: the system's proxy settings)\n"
               "  -h, --help      show this help and exit\n"
               "  --version       show the version and exit\n"
               "\n"
               "The service's address comes from --api-base, else the LUMORA_API_BASE environment\n"
               "variable, else the built-in default: %1\n"
               "\n"
               "A LINK is a lumora: link (lumora://payment?status=paid). When lumora already runs,\n"
               "starting it again brings its window to the front and hands it the links.\n"
               "\n"
               "Qt's own options (-platform NAME, -display NAME, -reverse, ...) are passed on to Qt.\n")
        .arg(defaultApiBase);
}

QString versionText()
{
    return QStringLiteral("lumora %1\n").arg(packageVersion());
}

} // namespace lu
