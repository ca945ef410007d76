// Version texts: which release is newer, and the running program's own version.
#include "core/package_info.h"
#include "models/version_info.h"

#include <QTest>

using namespace lu;

// Table-driven checks of isNewerVersion, whose answer is true only for a strictly newer first
// argument, followed by the cutting of build numbers.
class VersionRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void newer_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");

        // Parts compare as numbers: 10 is above 9, although as text "1.2.10" sorts before "1.2.9".
        QTest::newRow("later patch, two digits") << "1.2.10" << "1.2.9" << true;
        QTest::newRow("later minor, fewer parts") << "1.3" << "1.2.9" << true;
        QTest::newRow("same with a zero part more") << "1.2" << "1.2.0" << false;
        QTest::newRow("current's extra part is not looked at") << "1.2" << "1.2.1" << false;
        QTest::newRow("equal") << "1.0.0" << "1.0.0" << false;
        QTest::newRow("older") << "0.9.9" << "1.0.0" << false;
        QTest::newRow("missing part of current is 0") << "1.0.1" << "1.0" << true;
        // The part reads as 1 despite its suffix, so a beta equals its release and is not offered
        // over it.
        QTest::newRow("suffix after a hyphen") << "2.0.1-beta" << "2.0.1" << false;
        QTest::newRow("suffix, still newer") << "2.0.1-beta" << "2.0.0" << true;
        QTest::newRow("letters only count as 0") << "1.x.0" << "1.0.0" << false;
        // The empty middle part makes this 1.0.1, which is above 1.0.0.
        QTest::newRow("empty parts count as 0") << "1..1" << "1.0.0" << true;
        QTest::newRow("empty latest") << "" << "1.0.0" << false;
        QTest::newRow("default of a record without a version") << "0.0.0" << "1.0.0" << false;
        QTest::newRow("leading zeros") << "1.007" << "1.7" << false;
        // Leading zeros drop out, so 010 is 10 and beats 9; it is not read as a decimal fraction.
        QTest::newRow("leading zeros, newer") << "1.010" << "1.9" << true;
        // Parts longer than any machine number compare by their digits, never wrap around.
        QTest::newRow("beyond 64 bits, newer") << "1.18446744073709551617" << "1.18446744073709551616" << true;
        QTest::newRow("beyond 64 bits, older") << "1.18446744073709551615" << "1.18446744073709551616" << false;
        QTest::newRow("beyond 64 bits against a small part") << "1.99999999999999999999999999" << "1.5" << true;
        QTest::newRow("small part against beyond 64 bits") << "1.5" << "1.99999999999999999999999999" << false;
        // The value is one more than an unsigned 64-bit integer holds. Wrapped, it would become 0
        // and lose against 1.
        QTest::newRow("2^64 is not 0") << "18446744073709551616" << "1" << true;
        // Zeros must go before lengths are compared, or the longer text would look like the larger
        // number.
        QTest::newRow("huge with leading zeros equal") << "0000018446744073709551616" << "18446744073709551616" << false;
    }

    void newer()
    {
        QFETCH(QString, latest);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(latest, current), newer);
    }

    void runningVersion()
    {
        QCOMPARE(versionWithoutBuild(QStringLiteral("1.0.0+1")), QStringLiteral("1.0.0"));
        QCOMPARE(versionWithoutBuild(QStringLiteral("2.4.1")), QStringLiteral("2.4.1"));
        // Everything from the plus sign on is cut, so a text that starts with it leaves an empty
        // string.
        QCOMPARE(versionWithoutBuild(QStringLiteral("+7")), QString());
        // The build's project version, without its build number.
        QCOMPARE(packageVersion(), QStringLiteral("1.0.0"));
    }
};

QTEST_GUILESS_MAIN(VersionRulesTest)
#include "version_rules_test.moc"
