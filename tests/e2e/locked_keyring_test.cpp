// A keyring that stays locked, its password prompt open and never answered: the program still starts, draws
// and closes. Runs in a D-Bus session of its own (see CMakeLists.txt) with a keyring daemon of its own.
#include "core/api_client.h"
#include "core/floating_messages.h"
#include "core/localization.h"
#include "core/secure_store.h"
#include "core/token_store.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "await.h"
#include "fake_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using lumora::test::await;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

const QString kProgram = QStringLiteral(LUMORA_PROGRAM);
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

bool loginLocked()
{
    QDBusInterface props(kSecrets, kLogin, QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QDBusVariant> reply = props.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.Secret.Collection"),
                                                      QStringLiteral("Locked"));
    return reply.isValid() && reply.value().variant().toBool();
}

// The keyring daemon asks for its password through a prompter that this session's bus starts on demand; it
// belongs to the test alone, unlike any prompter of another session on the machine.
const QStringList kPrompters = {QStringLiteral("org.gnome.keyring.SystemPrompter"),
                                QStringLiteral("org.gnome.keyring.PrivatePrompter")};

QList<uint> ownPrompterPids()
{
    QList<uint> pids;
    for (const QString &name : kPrompters) {
        const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
        if (pid.isValid() && pid.value() > 0)
            pids.append(pid.value());
    }
    return pids;
}

} // namespace

class LockedKeyringTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_daemon;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display for the password prompt (scripts/test provides one)");
        QVERIFY(QFile::exists(kProgram));
        // Everything the keyring keeps stays in this test's folders.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_home.filePath(QString::fromLatin1(name));
            QVERIFY(QDir().mkpath(dir));
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(name, dir.toUtf8());
        }
        QVERIFY2(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecrets),
                 "this test needs a session bus of its own");
        m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        QVERIFY(m_daemon.waitForStarted());
        m_daemon.write("lumora-test");
        m_daemon.closeWriteChannel();
        QVERIFY(waitFor([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecrets).value(); }, 10000));
    }

    void cleanupTestCase()
    {
        // The keyring first: a prompt closed while it runs lets it go on to the next waiting one with a new prompter.
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
        // Only the prompters this session started: by the process id that owns their bus name.
        QVERIFY2(waitFor(
                     [] {
                         const QList<uint> pids = ownPrompterPids();
                         for (const uint pid : pids)
                             ::kill(pid_t(pid), SIGTERM);
                         return pids.isEmpty();
                     },
                     10000),
                 "the test's password prompter is still open");
    }

    void startsWhileTheKeyringWaitsForItsPassword()
    {
        // A theme stored while the keyring was open: reading it back now needs the password.
        QVERIFY(await(lu::SecureStore().write(lu::ThemeProvider::storageKey(), QStringLiteral("light"))));
        QDBusInterface service(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        const QDBusMessage locked = service.call(QStringLiteral("Lock"),
                                                 QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLogin)}));
        QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));
        QVERIFY(loginLocked());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LUMORA_FIRST_FRAME_MARK"), QStringLiteral("1"));
        env.insert(QStringLiteral("LUMORA_CLOSE_AFTER_MS"), QStringLiteral("3000"));
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(kProgram, {QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:9/api/v1")});
        QByteArray out;
        QVERIFY(waitFor([&] {
            out += client.readAllStandardOutput();
            return out.contains("first-frame") || client.state() == QProcess::NotRunning;
        }, 60000));
        QVERIFY2(out.contains("first-frame"), client.readAllStandardError().constData());

        // The client did ask: the keyring's password prompt is open, and nobody answers it.
        QVERIFY(waitFor([] { return !ownPrompterPids().isEmpty(); }, 10000));
        QVERIFY(loginLocked());

        QVERIFY(client.waitForFinished(30000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);
    }

    // Signing in stores the token, which needs the keyring's password: with the prompt left unanswered the sign-in
    // still ends, signed in for this run, and says why the next start will ask again; signing out ends too.
    void signingInDoesNotWaitForAnUnansweredPrompt()
    {
        QVERIFY(loginLocked());
        lu::SecureStore::setChangeTimeout(std::chrono::milliseconds(1500));
        FakeService service;
        service.on("POST", QStringLiteral("/api/v1/auth/login"),
                   FakeResponse::json(R"({"token":"t-1","user":{"id":7,"name":"Sara","email":"sara@example.com"}})"));
        service.on("POST", QStringLiteral("/api/v1/auth/logout"), FakeResponse::json("{}"));
        lu::ApiClient::instance().setBaseUrl(service.url(QStringLiteral("/api/v1")));
        lu::FloatingMessages &messages = lu::FloatingMessages::instance();
        messages.setDisplayMs(100);
        const int shown = messages.count();

        lu::AuthProvider auth(nullptr);
        const lu::AuthOutcome outcome = await(auth.login(QStringLiteral("sara@example.com"), QStringLiteral("pw")));
        QVERIFY(outcome.ok());
        QCOMPARE(auth.status(), lu::AuthProvider::AuthStatus::authenticated);
        QCOMPARE(messages.count(), shown + 1);
        QTRY_COMPARE(messages.text(), lu::Localization::translate(QStringLiteral("auth.session_not_saved")));
        // The keyring was asked, and is still asking.
        QVERIFY(waitFor([] { return !ownPrompterPids().isEmpty(); }, 10000));
        QVERIFY(loginLocked());

        await(auth.logout());
        QCOMPARE(auth.status(), lu::AuthProvider::AuthStatus::unauthenticated);
    }
};

QTEST_GUILESS_MAIN(LockedKeyringTest)
#include "locked_keyring_test.moc"
