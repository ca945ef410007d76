// A person signs in: the real program against the real demo service on the test session's X display, driven with
// the mouse and keyboard. Afterwards the session is in the keyring and the token is nowhere else: not in a file the
// client wrote, not in the keyring's files in clear, not in any log line with every client log category on.
#include "core/token_store.h"
#include "await.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using lumora::test::await;

namespace {

const QString kProgram = QStringLiteral(LUMORA_PROGRAM);
const QString kService = QStringLiteral(DEMO_SERVICE_BINARY);
// The window's place on the display, as the client opens it.
constexpr int kWindowX = 10;
constexpr int kWindowY = 10;
constexpr QRgb kBrandRed = 0xE50914;

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

void click(QPoint inWindow)
{
    xdotool({QStringLiteral("mousemove"), QString::number(kWindowX + inWindow.x()),
             QString::number(kWindowY + inWindow.y()), QStringLiteral("click"), QStringLiteral("1")});
}

QImage windowShot(const QString &file)
{
    if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}) != 0)
        return {};
    return QImage(file).copy(kWindowX, kWindowY, 1280, 720);
}

bool isBrandRed(QRgb pixel)
{
    return (pixel & 0xFFFFFF) == kBrandRed;
}

// The box around the brand-red pixels inside an area of the window.
QRect redBox(const QImage &image, const QRect &area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isBrandRed(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

QByteArray everyFileUnder(const QString &root)
{
    QByteArray all;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace

class SignInE2eTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_service;
    QProcess m_client;
    QString m_base;

    bool startService()
    {
        m_service.setProgram(kService);
        m_service.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
                                m_dir.filePath(QStringLiteral("service")), QStringLiteral("--no-media")});
        m_service.start();
        if (!m_service.waitForStarted(10000))
            return false;
        static const QRegularExpression re(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/api/v1)"));
        QByteArray out;
        for (int i = 0; i < 300 && m_service.state() == QProcess::Running; ++i) {
            m_service.waitForReadyRead(100);
            out += m_service.peek(1 << 20);
            const auto m = re.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_base = m.captured(1);
                return true;
            }
        }
        return false;
    }

    // Waits until the window shows something, taking a screenshot each half second.
    template<typename Check>
    bool waitForScreen(const QString &name, Check check, int timeoutMs = 20000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 500) {
            const QImage shot = windowShot(m_dir.filePath(name + QStringLiteral(".png")));
            if (!shot.isNull() && check(shot))
                return true;
            QTest::qWait(500);
        }
        return false;
    }

    void keepScreenshot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QFile::copy(m_dir.filePath(name + QStringLiteral(".png")), dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "scripts/setup installs xdotool");
        QVERIFY(m_dir.isValid());
        QVERIFY2(startService(), m_service.readAllStandardError().constData());
    }

    void cleanupTestCase()
    {
        for (QProcess *p : {&m_client, &m_service}) {
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
        }
    }

    void signsInThroughTheInterface()
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LUMORA_FIRST_FRAME_MARK"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumora.*.debug=true"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        m_client.setProcessEnvironment(env);
        m_client.start(kProgram, {QStringLiteral("--api-base"), m_base});
        QVERIFY(m_client.waitForStarted(10000));
        QVERIFY(waitForScreen(QStringLiteral("home"), [&](const QImage &) {
            return m_client.peek(1 << 24).contains("first-frame");
        }, 60000));

        // The account tab is the last in reading order: at the left in Persian.
        click({128, 697});
        QRect signIn;
        QVERIFY2(waitForScreen(QStringLiteral("guest"), [&](const QImage &shot) {
                     signIn = redBox(shot, QRect(200, 150, 880, 450));
                     return signIn.width() > 200 && signIn.height() > 30;
                 }),
                 "the guest view with its red sign-in button");
        keepScreenshot(QStringLiteral("guest"));
        click(signIn.center());
        QTest::qWait(1200);

        // The sign-in page opens with the e-mail field ready for typing.
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("demo@lumora.local")});
        xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("demo12345")});
        windowShot(m_dir.filePath(QStringLiteral("login.png")));
        keepScreenshot(QStringLiteral("login"));
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});

        // Back on the account tab, signed in: the red avatar at the start of the header.
        QVERIFY2(waitForScreen(QStringLiteral("account"), [](const QImage &shot) {
                     const QRect avatar = redBox(shot, QRect(900, 70, 120, 90));
                     return avatar.width() >= 60 && avatar.height() >= 60;
                 }),
                 "the signed-in account tab");
        keepScreenshot(QStringLiteral("account"));

        // The session is in the keyring, and the service accepts it.
        const std::optional<QString> token = await(lu::TokenStore::instance().read());
        QVERIFY(token && token->size() >= 16);
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(m_base + QStringLiteral("/auth/me")));
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        request.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = net.get(request);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->readAll().contains("demo@lumora.local"));
        reply->deleteLater();

        // Signing out from the account tab: the entry at the end of the list, in red.
        xdotool({QStringLiteral("mousemove"), QString::number(kWindowX + 640), QString::number(kWindowY + 400)});
        for (int i = 0; i < 6; ++i)
            xdotool({QStringLiteral("click"), QStringLiteral("5")});
        QRect signOut;
        QVERIFY2(waitForScreen(QStringLiteral("scrolled"), [&](const QImage &shot) {
                     signOut = redBox(shot, QRect(200, 450, 880, 200));
                     return signOut.width() > 40;
                 }),
                 "the sign-out entry");
        click(signOut.center());
        QVERIFY2(waitForScreen(QStringLiteral("signed-out"), [](const QImage &shot) {
                     // The guest's sign-in button, in the middle of the page.
                     const QRect button = redBox(shot, QRect(400, 380, 480, 120));
                     return button.width() > 300 && button.height() > 30;
                 }),
                 "the guest view after signing out");
        keepScreenshot(QStringLiteral("signed-out"));
        // The service no longer accepts the token, and the keyring no longer holds it.
        QTRY_VERIFY_WITH_TIMEOUT(!await(lu::TokenStore::instance().read()).has_value(), 10000);
        reply = net.get(request);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        reply->deleteLater();

        // Nowhere else: the client's files, the keyring's files (encrypted), the client's and the service's logs.
        m_client.terminate();
        QVERIFY(m_client.waitForFinished(15000));
        const QByteArray secret = token->toUtf8();
        QVERIFY(!everyFileUnder(home).contains(secret));
        const QString keyrings = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/keyrings");
        QVERIFY(QDir(keyrings).exists());
        QVERIFY(!everyFileUnder(keyrings).contains(secret));
        const QByteArray clientLog = m_client.readAllStandardOutput() + m_client.readAllStandardError();
        QVERIFY2(clientLog.contains("lumora."), "the client's debug log was on");
        QVERIFY(!clientLog.contains(secret));
        QVERIFY(!(m_service.readAllStandardOutput() + m_service.readAllStandardError()).contains(secret));
    }
};

QTEST_GUILESS_MAIN(SignInE2eTest)
#include "sign_in_e2e_test.moc"
