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

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class UpdateE2eTest : public QObject
{
    Q_OBJECT

    // The demo service announcing `service`, the client with a browser stand-in writing to `browserLog`.
    std::unique_ptr<Run> start(const QStringList &service, QString *browserLog)
    {
        auto r = std::make_unique<Run>();
        if (!r->dir.isValid() || !r->startService(QStringList{QStringLiteral("--no-media")} + service))
            return nullptr;
        *browserLog = r->dir.filePath(QStringLiteral("browser.txt"));
        const QString browser = r->dir.filePath(QStringLiteral("browser.sh"));
        QFile script(browser);
        if (!script.open(QIODevice::WriteOnly))
            return nullptr;
        script.write("#!/bin/sh\necho \"$1\" >> '" + browserLog->toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        r->clientExtra.insert(QStringLiteral("BROWSER"), browser);
        r->client.setProcessChannelMode(QProcess::MergedChannels);
        if (!r->startClient())
            return nullptr;
        return r;
    }

    static QString opened(const QString &browserLog)
    {
        QFile f(browserLog);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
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
        QString browserLog;
        auto r = start({QStringLiteral("--latest-version"), QStringLiteral("1.2.0")}, &browserLog);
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
        QTRY_VERIFY_WITH_TIMEOUT(!opened(browserLog).isEmpty(), 15000);
        const QString link = opened(browserLog);
        QCOMPARE(link, r->base.section(QStringLiteral("/api/"), 0, 0) + QStringLiteral("/download/linux"));
        QVERIFY(run(QStringLiteral("curl"), {QStringLiteral("-s"), link}).contains(QStringLiteral("1.2.0")));
        QVERIFY2(r->waitForScreen(QStringLiteral("closed"), [](const QImage &image) {
                     return dialogButton(image).isEmpty();
                 }),
                 "the dialog closed");
        r->keep(QStringLiteral("update-closed"));
    }

    void forcedReleaseStays()
    {
        QString browserLog;
        auto r = start({QStringLiteral("--latest-version"), QStringLiteral("1.0.1"), QStringLiteral("--force-update")},
                       &browserLog);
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
        QTRY_VERIFY_WITH_TIMEOUT(opened(browserLog).endsWith(QStringLiteral("/download/linux")), 15000);
        // Off the button, so that it is drawn in its own colour again.
        xdotool({QStringLiteral("mousemove"), QString::number(kWindowX + 60), QString::number(kWindowY + 360)});
        QTest::qWait(1000);
        QCOMPARE(dialogButton(windowShot(r->dir.filePath(QStringLiteral("stays.png")))), button);
    }

    void currentReleaseShowsNothing()
    {
        QString browserLog;
        auto r = start({}, &browserLog);
        QVERIFY(r);
        // The check was made, and nothing covers the home page.
        QTRY_VERIFY_WITH_TIMEOUT(r->service.peek(1 << 24).contains("200 GET /api/v1/app/version"), 15000);
        QTest::qWait(1500);
        QVERIFY(dialogButton(windowShot(r->dir.filePath(QStringLiteral("none.png")))).isEmpty());
        r->keep(QStringLiteral("update-none"));
        QVERIFY(opened(browserLog).isEmpty());
    }
};

QTEST_GUILESS_MAIN(UpdateE2eTest)
#include "update_e2e_test.moc"
