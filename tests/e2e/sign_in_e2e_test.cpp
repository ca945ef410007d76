// A person signs in: the real program against the real demo service on the test session's X display, driven with
// the mouse and keyboard. Afterwards the session is in the keyring and the token is nowhere else: not in a file the
// client wrote, not in the keyring's files in clear, not in any log line with every client log category on.
#include "core/token_store.h"
#include "await.h"
#include "e2e_support.h"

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

using namespace lumora::e2e;

class SignInE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_name;   // the account's name, which heads the account tab once signed in

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "scripts/setup installs xdotool");
        QVERIFY(m_run.dir.isValid());
        QVERIFY2(m_run.startService({QStringLiteral("--no-media")}), m_run.service.readAllStandardError().constData());
        m_name = m_run.userName(QStringLiteral("demo@lumora.local"));
        QVERIFY(!m_name.isEmpty());
    }

    void signsInThroughTheInterface()
    {
        QVERIFY(m_run.startClient());

        // Found by their names, as a screen reader finds them: the account tab, then the guest's sign-in button.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.account")}), "the account tab");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:auth.sign_in")}), "the guest's sign-in button");
        m_run.keep(QStringLiteral("guest"));

        // The sign-in page opens with the e-mail field ready for typing.
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:auth.email")}), "the sign-in page");
        typeText(QStringLiteral("demo@lumora.local"));
        key(QStringLiteral("Tab"));
        typeText(QStringLiteral("demo12345"));
        m_run.keep(QStringLiteral("login"));
        key(QStringLiteral("Return"));

        // Back on the account tab, signed in: the header names the user.
        QVERIFY2(a11y({QStringLiteral("wait"), m_name}), "the signed-in account tab, headed by the user's name");
        m_run.keep(QStringLiteral("account"));

        // The session is in the keyring, and the service accepts it.
        const std::optional<QString> token = await(lu::TokenStore::instance().read());
        QVERIFY(token && token->size() >= 16);
        auto [status, me] = m_run.request("GET", QStringLiteral("/auth/me"), {}, *token);
        QCOMPARE(status, 200);
        QCOMPARE(std::string_view(me.at("user").at("email").as_string()), "demo@lumora.local");

        // Signing out from the account tab's list, then the guest's view again.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:auth.sign_out")}), "the sign-out entry");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:auth.sign_up")}), "the guest view after signing out");
        m_run.keep(QStringLiteral("signed-out"));
        // The service no longer accepts the token, and the keyring no longer holds it.
        QTRY_VERIFY_WITH_TIMEOUT(!await(lu::TokenStore::instance().read()).has_value(), 10000);
        QCOMPARE(m_run.request("GET", QStringLiteral("/auth/me"), {}, *token).first, 401);

        // Nowhere else: the client's files, the keyring's files (encrypted), the client's and the service's logs.
        m_run.client.terminate();
        QVERIFY(m_run.client.waitForFinished(15000));
        const QByteArray secret = token->toUtf8();
        QVERIFY(!everyFileUnder(m_run.home()).contains(secret));
        const QString keyrings = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/keyrings");
        QVERIFY(QDir(keyrings).exists());
        QVERIFY(!everyFileUnder(keyrings).contains(secret));
        const QByteArray clientLog = m_run.client.readAllStandardOutput() + m_run.client.readAllStandardError();
        QVERIFY2(clientLog.contains("lumora."), "the client's debug log was on");
        QVERIFY(!clientLog.contains(secret));
        QVERIFY(!(m_run.service.readAllStandardOutput() + m_run.service.readAllStandardError()).contains(secret));
    }
};

QTEST_GUILESS_MAIN(SignInE2eTest)
#include "sign_in_e2e_test.moc"
