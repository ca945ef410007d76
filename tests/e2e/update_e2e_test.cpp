// The update check of the real program against the real demo service, in the Persian interface: a newer release
// is offered after the first frame and "update now" hands the Linux download page to the "browser" (a stand-in
// that notes the address); a forced one stays through Escape, Back and clicks outside; the current release shows
// nothing.
#include "e2e_support.h"

#include <QTest>

#include <memory>

using namespace lumora::e2e;

namespace {

// Where the dialog sits: the middle of the window. Behind the dimmed backdrop nothing else is pure brand red.
const QRect kDialogArea(340, 180, 600, 360);

} // namespace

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

    // The red button: rows with a long run of brand red (the title's icon is narrow).
    static QRect dialogButton(const QImage &image)
    {
        QRect box;
        for (int y = kDialogArea.top(); y <= kDialogArea.bottom(); ++y) {
            const QRect row = redBox(image, QRect(kDialogArea.left(), y, kDialogArea.width(), 1));
            if (row.width() > 60)
                box |= row;
        }
        return box;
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
        QRect button;
        QVERIFY2(r->waitForScreen(QStringLiteral("offer"), [&](const QImage &image) {
                     button = dialogButton(image);
                     return button.width() > 80 && button.height() > 30;
                 }),
                 "the update dialog");
        r->keep(QStringLiteral("update-fa"));
        // Right to left: the red button is at the dialog's left end.
        QVERIFY2(button.center().x() < 640, qPrintable(QStringLiteral("button at %1").arg(button.center().x())));

        click(button.center());
        QTRY_VERIFY_WITH_TIMEOUT(!r->browserOpened().isEmpty(), 15000);
        const QString link = r->browserOpened();
        QCOMPARE(link, r->base.section(QStringLiteral("/api/"), 0, 0) + QStringLiteral("/download/linux"));
        QVERIFY(output(QStringLiteral("curl"), {QStringLiteral("-s"), link}).contains(QStringLiteral("1.2.0")));
        QVERIFY2(r->waitForScreen(QStringLiteral("closed"), [](const QImage &image) {
                     return dialogButton(image).isEmpty();
                 }),
                 "the dialog closed");
        r->keep(QStringLiteral("update-closed"));
    }

    void forcedReleaseStays()
    {
        auto r = start({QStringLiteral("--latest-version"), QStringLiteral("1.0.1"), QStringLiteral("--force-update")});
        QVERIFY(r);
        QRect button;
        QVERIFY2(r->waitForScreen(QStringLiteral("forced"), [&](const QImage &image) {
                     button = dialogButton(image);
                     return button.width() > 80 && button.height() > 30;
                 }),
                 "the forced update dialog");
        r->keep(QStringLiteral("update-fa-forced"));
        // Escape, Alt+Left (Back) and clicks outside leave it, and no exit question comes up behind it.
        key(QStringLiteral("Escape"));
        key(QStringLiteral("alt+Left"));
        click({60, 360});
        click({1220, 100});
        QTest::qWait(1000);
        const QImage after = windowShot(r->dir.filePath(QStringLiteral("after.png")));
        QCOMPARE(dialogButton(after), button);
        // Its button opens the page and the dialog stays.
        click(button.center());
        QTRY_VERIFY_WITH_TIMEOUT(r->browserOpened().endsWith(QStringLiteral("/download/linux")), 15000);
        // Off the button, so that it is drawn in its own colour again.
        xdotool({QStringLiteral("mousemove"), QString::number(kWindowX + 60), QString::number(kWindowY + 360)});
        QTest::qWait(1000);
        QCOMPARE(dialogButton(windowShot(r->dir.filePath(QStringLiteral("stays.png")))), button);
    }

    void currentReleaseShowsNothing()
    {
        auto r = start({});
        QVERIFY(r);
        // The check was made, and nothing covers the home page.
        QTRY_VERIFY_WITH_TIMEOUT(r->service.peek(1 << 24).contains("200 GET /api/v1/app/version"), 15000);
        QTest::qWait(1500);
        QVERIFY(dialogButton(windowShot(r->dir.filePath(QStringLiteral("none.png")))).isEmpty());
        r->keep(QStringLiteral("update-none"));
        QVERIFY(r->browserOpened().isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdateE2eTest)
#include "update_e2e_test.moc"
