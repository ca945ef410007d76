// The sign-in and profile forms' state and the shell's per-user sync, against a loopback service and the test
// session's real keyring: one request at a time, what is sent, and nothing reaching a page that was closed.
#include "core/api_client.h"
#include "core/secure_store.h"
#include "core/token_store.h"
#include "providers/auth_provider.h"
#include "screens/auth/auth_form_state.h"
#include "screens/shell/main_shell_state.h"
#include "await.h"
#include "fake_service.h"
#include "request_json.h"

#include <QSignalSpy>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
using lumora::test::bodyOf;

namespace {

const QByteArray kUser = "{\"id\":7,\"name\":\"Sara\",\"email\":\"sara@example.com\",\"phone\":null,"
                         "\"is_verified\":true,\"is_subscribed\":false}";

QByteArray signedIn(const QByteArray &token)
{
    return "{\"token\":\"" + token + "\",\"user\":" + kUser + "}";
}

QString field(const json::object &body, const char *key)
{
    const json::value *v = body.if_contains(key);
    return v && v->is_string() ? QString::fromStdString(std::string(v->as_string())) : QString();
}

int requestsTo(const FakeService &service, const QString &path)
{
    int n = 0;
    for (const FakeRequest &r : service.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

} // namespace

class AuthFormsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<AuthProvider> m_provider;

    static QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }

private slots:
    void initTestCase()
    {
        SecureStore::setDefaultService(QStringLiteral("lumora-test-auth-forms"));
        QVERIFY2(await(SecureStore().write(QStringLiteral("probe"), QStringLiteral("1"))),
                 "the test session needs an unlocked keyring");
    }

    void init()
    {
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        ApiClient::instance().setToken(std::nullopt);
        await(TokenStore::instance().remove());
        m_provider = std::make_unique<AuthProvider>(nullptr);
    }

    void cleanup()
    {
        m_provider.reset();
        m_service.reset();
    }

    // A second press while the first request runs sends nothing; e-mail trimmed, password exactly as typed.
    void loginIsOneRequestAtATime()
    {
        m_service->on("POST", api("/auth/login"), FakeResponse::json(signedIn("t-1")).withDelay(300));
        AuthFormState form;
        form.setProvider(m_provider.get());
        QSignalSpy finished(&form, &AuthFormState::finished);

        QVERIFY(form.login(QStringLiteral("  sara@example.com "), QStringLiteral(" pw ")));
        QVERIFY(form.busy());
        QVERIFY(!form.login(QStringLiteral("sara@example.com"), QStringLiteral("pw")));
        QVERIFY(finished.wait(5000));

        QVERIFY(!form.busy());
        QCOMPARE(requestsTo(*m_service, api("/auth/login")), 1);
        const json::object body = bodyOf(m_service->lastRequest());
        QCOMPARE(field(body, "email"), QStringLiteral("sara@example.com"));
        QCOMPARE(field(body, "password"), QStringLiteral(" pw "));
        QVERIFY(finished.at(0).at(0).value<AuthOutcome>().ok());
        QVERIFY(m_provider->isAuthenticated());
    }

    // Every failure reaches the page with a text to show, and the form is free again.
    void failuresCarryAMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("field errors")
            << 422 << QByteArray("{\"errors\":{\"email\":[\"These credentials do not match.\"]}}")
            << "These credentials do not match.";
        QTest::newRow("blocked") << 403 << QByteArray("{\"code\":\"account_blocked\",\"message\":\"Blocked\"}")
                                 << "Blocked";
    }
    void failuresCarryAMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        m_service->on("POST", api("/auth/login"), FakeResponse::json(answer, status));
        AuthFormState form;
        form.setProvider(m_provider.get());
        QSignalSpy finished(&form, &AuthFormState::finished);
        QVERIFY(form.login(QStringLiteral("sara@example.com"), QStringLiteral("pw")));
        QVERIFY(finished.wait(5000));
        const AuthOutcome outcome = finished.at(0).at(0).value<AuthOutcome>();
        QVERIFY(!outcome.ok() && !outcome.needsCode());
        QCOMPARE(outcome.message().value_or(QString()), message);
        QVERIFY(!form.busy());
        // A second try is possible at once.
        QVERIFY(form.login(QStringLiteral("sara@example.com"), QStringLiteral("pw")));
        QVERIFY(finished.wait(5000));
    }

    // The page went away while its request ran: the sign-in still completes, and nothing reaches the page.
    void closedPageHearsNothing()
    {
        m_service->on("POST", api("/auth/login"), FakeResponse::json(signedIn("t-2")).withDelay(200));
        auto *form = new AuthFormState;
        form->setProvider(m_provider.get());
        int heard = 0;
        connect(form, &AuthFormState::finished, this, [&] { ++heard; });
        QVERIFY(form->login(QStringLiteral("sara@example.com"), QStringLiteral("pw")));
        delete form;
        QTRY_VERIFY_WITH_TIMEOUT(m_provider->isAuthenticated(), 5000);
        QTest::qWait(50);
        QCOMPARE(heard, 0);
    }

    // A code of the wrong length sends nothing; a whole one is sent trimmed.
    void verifySendsOnlyWholeCodes()
    {
        m_service->on("POST", api("/auth/verify"), FakeResponse::json(signedIn("t-3")));
        AuthFormState form;
        form.setProvider(m_provider.get());
        QSignalSpy finished(&form, &AuthFormState::finished);
        QVERIFY(!form.verify(QStringLiteral("12345"), QStringLiteral("sara@example.com")));
        QVERIFY(!form.verify(QStringLiteral("1234567"), QStringLiteral("sara@example.com")));
        QCOMPARE(m_service->requestCount(), 0);
        QVERIFY(form.verify(QStringLiteral(" 123456 "), QStringLiteral("sara@example.com")));
        QVERIFY(finished.wait(5000));
        QCOMPARE(field(bodyOf(m_service->lastRequest()), "code"), QStringLiteral("123456"));
        QVERIFY(finished.at(0).at(0).value<AuthOutcome>().ok());
    }

    // Resending is never held back by a request in flight: each press is one request and one answer.
    void resendIsOneRequestPerPress()
    {
        m_service->on("POST", api("/auth/resend"), FakeResponse::json("{\"message\":\"sent\"}").withDelay(100));
        AuthFormState form;
        form.setProvider(m_provider.get());
        QSignalSpy resent(&form, &AuthFormState::resent);
        form.resend(QStringLiteral("sara@example.com"));
        form.resend(QStringLiteral("sara@example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(resent.count(), 2, 5000);
        QCOMPARE(requestsTo(*m_service, api("/auth/resend")), 2);
        QVERIFY(!form.busy());
    }

    // Password fields go to the service only when a new password was typed; the header shows the new name.
    void profileSendsPasswordsOnlyWhenChanging()
    {
        m_service->once("POST", api("/auth/login"), FakeResponse::json(signedIn("t-4")));
        QVERIFY(await(m_provider->login(QStringLiteral("sara@example.com"), QStringLiteral("pw"))).ok());
        m_service->on("PATCH", api("/auth/profile"), [](const FakeRequest &r) {
            const QString name = field(bodyOf(r), "name");
            return FakeResponse::json("{\"user\":{\"id\":7,\"name\":\"" + name.toUtf8()
                                      + "\",\"email\":\"sara@example.com\",\"phone\":\"0912 345 6789\"}}");
        });
        AuthFormState form;
        form.setProvider(m_provider.get());
        QSignalSpy finished(&form, &AuthFormState::finished);

        QVERIFY(form.updateProfile(QStringLiteral(" Sara K "), QStringLiteral(" 0912 345 6789 "),
                                   QStringLiteral("typed but unused"), QString(), QStringLiteral("x")));
        QVERIFY(finished.wait(5000));
        json::object body = bodyOf(m_service->lastRequest());
        QCOMPARE(body.size(), std::size_t(2));
        QCOMPARE(field(body, "name"), QStringLiteral("Sara K"));
        QCOMPARE(field(body, "phone"), QStringLiteral("0912 345 6789"));
        QCOMPARE(m_provider->user()->name(), QStringLiteral("Sara K"));

        QVERIFY(form.updateProfile(QStringLiteral("Sara"), QString(), QStringLiteral("old pw"),
                                   QStringLiteral("new pw 1"), QStringLiteral("new pw 1")));
        QVERIFY(finished.wait(5000));
        body = bodyOf(m_service->lastRequest());
        QCOMPARE(field(body, "phone"), QString());
        QCOMPARE(field(body, "current_password"), QStringLiteral("old pw"));
        QCOMPARE(field(body, "password"), QStringLiteral("new pw 1"));
        QCOMPARE(field(body, "password_confirmation"), QStringLiteral("new pw 1"));
    }

    // The shell loads per-user data once a session starts and clears it when it ends. A holder that loads once
    // (the library) is left alone while nothing is loaded; one that follows every change (notifications) reloads
    // on a profile change as well.
    void shellFollowsTheSession()
    {
        QStringList calls;
        bool libraryLoaded = false;
        MainShellState shell;
        shell.setProvider(m_provider.get());
        shell.setUserData({
            UserData{[&] { return libraryLoaded; },
                     [&] { calls << "library.load"; libraryLoaded = true; },
                     [&] { calls << "library.clear"; libraryLoaded = false; }},
            UserData{nullptr, [&] { calls << "notifications.load"; }, [&] { calls << "notifications.clear"; }},
        });

        // Start before any session exists.
        shell.start();
        QCOMPARE(calls, QStringList{"notifications.clear"});

        calls.clear();
        m_service->once("POST", api("/auth/login"), FakeResponse::json(signedIn("t-5")));
        QVERIFY(await(m_provider->login(QStringLiteral("sara@example.com"), QStringLiteral("pw"))).ok());
        QCOMPARE(calls, (QStringList{"library.load", "notifications.load"}));

        calls.clear();
        m_service->once("PATCH", api("/auth/profile"), FakeResponse::json("{\"user\":" + kUser + "}"));
        QVERIFY(await(m_provider->updateProfile(QStringLiteral("Sara"), {}, {}, {}, {})).ok());
        QCOMPARE(calls, QStringList{"notifications.load"});

        // Signing out works with the service down too.
        calls.clear();
        m_service.reset();
        await(m_provider->logout());
        QCOMPARE(calls, (QStringList{"library.clear", "notifications.clear"}));
    }
};

QTEST_GUILESS_MAIN(AuthFormsTest)
#include "auth_forms_test.moc"
