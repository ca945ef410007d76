// A signed-in person starts the program while the service is down: the program says the service cannot be reached
// instead of showing a visitor's account, and once the service is back the session, the library and the
// notifications come back by themselves.
#include "e2e_support.h"

#include "core/token_store.h"
#include "await.h"

#include <QTest>

using namespace lumora::e2e;
using lumora::test::await;

class OfflineStartE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_name;   // the account's name, which heads the account tab once signed in

    bool logged(const QByteArray &text) { return m_run.client.peek(1 << 24).contains(text); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        QVERIFY(m_run.dir.isValid());
        QVERIFY2(m_run.startService({QStringLiteral("--no-media")}), m_run.service.readAllStandardError().constData());
        m_name = m_run.userName(QStringLiteral("demo@lumora.local"));
        QVERIFY(!m_name.isEmpty());
        QVERIFY(!m_run.signIn("demo@lumora.local").isEmpty());
        m_run.client.setProcessChannelMode(QProcess::MergedChannels);
    }

    void cleanupTestCase() { await(lu::TokenStore::instance().remove()); }

    void theSessionComesBackWithTheService()
    {
        const QString port = QUrl(m_run.base).port() > 0 ? QString::number(QUrl(m_run.base).port()) : QString();
        QVERIFY(!port.isEmpty());
        m_run.service.terminate();
        QVERIFY(m_run.service.waitForFinished(10000));

        QVERIFY(m_run.startClient());
        QTRY_VERIFY2_WITH_TIMEOUT(logged("the stored session could not be checked; kept for a retry"),
                                  m_run.client.peek(1 << 24).right(3000).constData(), 20000);
        // The account tab is not the visitor's invitation: it says the service cannot be reached, with a retry.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.account")}), "the account tab");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:common.retry")}), "the account tab's retry");
        QVERIFY2(!a11y({QStringLiteral("wait"), QStringLiteral("key:auth.sign_up"), QStringLiteral("1")}),
                 "no visitor's invitation");
        m_run.keep(QStringLiteral("offline-account"));
        QVERIFY(!logged("the library was loaded"));

        // The service comes back where it was; nobody touches anything.
        QVERIFY2(m_run.startService({QStringLiteral("--no-media"), QStringLiteral("--port"), port}),
                 m_run.service.readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(logged("the stored session was confirmed"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(logged("the library was loaded"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(logged("notifications were loaded"), 10000);

        // Signed in on screen: the account tab's header names the user.
        QVERIFY2(a11y({QStringLiteral("wait"), m_name}), "the signed-in account tab, headed by the user's name");
        m_run.keep(QStringLiteral("online-account"));
    }
};

QTEST_MAIN(OfflineStartE2eTest)
#include "offline_start_e2e_test.moc"
