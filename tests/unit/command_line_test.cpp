// What the program does with its command line before it opens anything: help, version, a refusal, or a run.
#include "core/command_line.h"

#include <QTest>

using namespace lu;
using Action = CommandLine::Action;

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("named"); // misuse: the error names this

        const int run = int(Action::run), help = int(Action::help), version = int(Action::version),
                  misuse = int(Action::misuse);
        QTest::newRow("nothing") << QStringList{} << run << "";
        QTest::newRow("address and links") << QStringList{"--api-base", "https://a.example.org/api/v1",
                                                          "lumora://payment?status=paid", "LUMORA://title/x"}
                                           << run << "";
        QTest::newRow("address with =") << QStringList{"--api-base=http://127.0.0.1:9/api/v1"} << run << "";
        QTest::newRow("proxy") << QStringList{"--proxy", "http://p.example.org:3128"} << run << "";
        QTest::newRow("proxy with =") << QStringList{"--proxy=direct"} << run << "";
        QTest::newRow("proxy without value") << QStringList{"--proxy"} << misuse << "--proxy";
        QTest::newRow("help") << QStringList{"--help"} << help << "";
        QTest::newRow("-h after a link") << QStringList{"lumora://x", "-h"} << help << "";
        QTest::newRow("version") << QStringList{"--version"} << version << "";
        QTest::newRow("first one decides") << QStringList{"--version", "--help"} << version << "";
        QTest::newRow("unknown long option") << QStringList{"--verbose"} << misuse << "--verbose";
        QTest::newRow("unknown short option") << QStringList{"-v"} << misuse << "-v";
        QTest::newRow("unknown before help") << QStringList{"--bogus", "--help"} << misuse << "--bogus";
        QTest::newRow("address without value") << QStringList{"--api-base"} << misuse << "--api-base";
        QTest::newRow("address with empty =") << QStringList{"--api-base="} << misuse << "--api-base";
        QTest::newRow("address value is not an option") << QStringList{"--api-base", "--help"} << run << "";
        QTest::newRow("not a link") << QStringList{"https://example.org"} << misuse << "https://example.org";
        QTest::newRow("a file") << QStringList{"film.mp4"} << misuse << "film.mp4";
        QTest::newRow("Qt's options pass") << QStringList{"-platform", "offscreen", "--reverse", "-name", "x",
                                                          "-qmljsdebugger=port:1234"}
                                           << run << "";
        QTest::newRow("Qt's option without its value") << QStringList{"-platform"} << misuse << "-platform";
        QTest::newRow("links after --") << QStringList{"--", "lumora://x"} << run << "";
        QTest::newRow("options end at --") << QStringList{"--", "--help"} << misuse << "--help";
    }
    void read()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, named);
        const CommandLine line = readCommandLine(QStringList{QStringLiteral("lumora")} + args);
        QCOMPARE(int(line.action), action);
        if (line.action == Action::misuse) {
            QVERIFY2(line.error.contains(named), qPrintable(line.error));
            QVERIFY(!line.error.contains(QLatin1Char('\n')));
        } else {
            QVERIFY(line.error.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
