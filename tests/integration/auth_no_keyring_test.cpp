// The session without any secret service: the launch check knows nothing, and signing in still works for the run.
#include "core/api_client.h"
#include "providers/auth_provider.h"
#include "await.h"
#include "fake_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
using Status = AuthProvider::AuthStatus;

class AuthNoKeyringTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The outcome depends on how the test is launched: the session bus address has to lead
        // nowhere. With a working bus a keyring could answer, and the launch check would no longer
        // end as unknown.
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QLatin1String("nonexistent")));
    }

    void launchCheckEndsUnknownAndSignInWorks()
    {
        FakeService service;
        ApiClient::instance().setBaseUrl(service.url(QStringLiteral("/api/v1")));
        service.on("POST", QStringLiteral("/api/v1/auth/login"),
                   FakeResponse::json(R"({"token":"run-token","user":{"id":1,"name":"Sara"}})"));
        service.on("POST", QStringLiteral("/api/v1/auth/logout"), FakeResponse::json("{}"));

        AuthProvider provider(nullptr);
        QSignalSpy changed(&provider, &AuthProvider::changed);
        await(provider.bootstrap());
        // A store that cannot be read is not the same as an empty one: the status stays at its
        // starting value, no change is signalled and the service is not asked.
        QCOMPARE(provider.status(), Status::unknown);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(service.requestCount(), 0);

        const AuthOutcome outcome = await(provider.login(QStringLiteral("sara@example.com"), QStringLiteral("pw")));
        QVERIFY(outcome.ok());
        QCOMPARE(provider.status(), Status::authenticated);
        // The client holds the token in memory, so requests are signed in although no keyring
        // could keep it.
        QVERIFY(ApiClient::instance().hasToken());

        await(provider.logout());
        QCOMPARE(provider.status(), Status::unauthenticated);
        QVERIFY(!ApiClient::instance().hasToken());
    }
};

QTEST_GUILESS_MAIN(AuthNoKeyringTest)
#include "auth_no_keyring_test.moc"
