// The update check of the real program against the real demo service, in the Persian interface: a newer release
// is offered after the first frame and "update now" hands the Linux download page to the "browser" (a stand-in
// that notes the address); a forced one stays through Escape, Back and clicks outside; the current release shows
// nothing.
#include "e2e_support.h"

#include <QTest>

#include <memory>

using namespace lumora::e2e;

class UpdateE2eTest : public QObject
{
    Q_OBJECT

    // The demo service announcing `service`, the client with a browser stand-in.
    std::unique_ptr<Run> start(const QStringList &service)
    {
        auto r = std::make_unique<Run>();
        if (!r->dir.isValid() || !r->startService(QStringList{QStringLiteral("--no-media")} + service)
            || !r->useBrowserStandIn())
            return nullptr;
        r->client.setProcessChannelMode(QProcess::MergedChannels);
        if (!r->startClient())
            return nullptr;
        return r;
    }

    // The dialog's button as a screen reader finds it.
    static QString updateNow() { return QStringLiteral("key:update.now"); }

    // Gives the client half a second to act on what was just sent, then checks the dialog is still up.
    static bool dialogStays()
    {
        QTest::qWait(500);
        return a11y({QStringLiteral("wait"), updateNow(), QStringLiteral("0")});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
    }

    void newerReleaseIsOffered()
    {
        auto r = start({QStringLiteral("--latest-version"), QStringLiteral("1.2.0")});
        QVERIFY(r);
        QVERIFY2(a11y({QStringLiteral("wait"), updateNow()}), "the update dialog");
        r->keep(QStringLiteral("update-fa"));
        // Right to left: the main button is at the dialog's left end, in the window's left half.
        const QStringList where = a11yOutput({QStringLiteral("where"), updateNow()}).split(QLatin1Char(' '));
        QCOMPARE(where.size(), 6);
        QVERIFY2(where[0].toInt() + where[2].toInt() / 2 < where[4].toInt() / 2, qPrintable(where.join(QLatin1Char(' '))));

        QVERIFY2(a11y({QStringLiteral("press"), updateNow()}), "update now");
        QTRY_VERIFY_WITH_TIMEOUT(!r->browserOpened().isEmpty(), 15000);
        const QString link = r->browserOpened();
        QCOMPARE(link, r->base.section(QStringLiteral("/api/"), 0, 0) + QStringLiteral("/download/linux"));
        QVERIFY(output(QStringLiteral("curl"), {QStringLiteral("-s"), link}).contains(QStringLiteral("1.2.0")));
        QVERIFY2(a11y({QStringLiteral("gone"), updateNow()}), "the dialog closed");
        r->keep(QStringLiteral("update-closed"));
    }

    void forcedReleaseStays()
    {
        auto r = start({QStringLiteral("--latest-version"), QStringLiteral("1.0.1"), QStringLiteral("--force-update")});
        QVERIFY(r);
        QVERIFY2(a11y({QStringLiteral("wait"), updateNow()}), "the forced update dialog");
        r->keep(QStringLiteral("update-fa-forced"));
        // Escape, Alt+Left (Back) and a click outside leave it, and no exit question comes up behind it.
        key(QStringLiteral("Escape"));
        key(QStringLiteral("alt+Left"));
        clickWindowCorner();
        QVERIFY2(dialogStays(), "the dialog after Escape, Back and a click outside");
        QVERIFY2(!a11y({QStringLiteral("wait"), QStringLiteral("key:common.exit_title"), QStringLiteral("0")}),
                 "an exit question behind it");
        // Its button opens the page and the dialog stays.
        QVERIFY2(a11y({QStringLiteral("press"), updateNow()}), "update now");
        QTRY_VERIFY_WITH_TIMEOUT(r->browserOpened().endsWith(QStringLiteral("/download/linux")), 15000);
        QVERIFY2(dialogStays(), "the dialog after its page opened");
    }

    void currentReleaseShowsNothing()
    {
        auto r = start({});
        QVERIFY(r);
        // The client says it checked and found nothing newer; no dialog came up.
        QTRY_VERIFY_WITH_TIMEOUT(r->client.peek(1 << 24).contains("update check: nothing newer"), 15000);
        QVERIFY(!a11y({QStringLiteral("wait"), updateNow(), QStringLiteral("0")}));
        r->keep(QStringLiteral("update-none"));
        QVERIFY(r->browserOpened().isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdateE2eTest)
#include "update_e2e_test.moc"
