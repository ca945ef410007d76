// The session holder and the account endpoints against a loopback service and the test session's real keyring.
#include "core/api_client.h"
#include "core/secure_store.h"
#include "core/token_store.h"
#include "models/app_user.h"
#include "providers/auth_provider.h"
#include "services/auth_api.h"
#include "await.h"
#include "fake_service.h"
#include "request_json.h"

#include <QSignalSpy>
#include <QTcpServer>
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
QStringList sortedKeysOf(const json::object &object)
{
    // Sorting makes the comparison independent of the order in which a request body lists its
    // keys; expected lists have to be sorted as well.
    QStringList keys = lumora::test::keysOf(object);
    keys.sort();
    return keys;
}
} // namespace
using Status = AuthProvider::AuthStatus;

namespace lu {
// QCOMPARE finds this overload through the namespace of AuthOutcome and prints its text when two
// outcomes differ. The returned buffer is allocated by QTest::toString and released by the test
// library.
char *toString(const AuthOutcome &o)
{
    // The two texts go into one arg() call, which fills both places in a single pass; chained
    // calls would treat a "%4" inside the address as a placeholder. A missing address or message
    // is printed as "-".
    return QTest::toString(QStringLiteral("ok=%1 needsCode=%2 email=%3 message=%4")
                               .arg(o.ok())
                               .arg(o.needsCode())
                               .arg(o.email().value_or(QStringLiteral("-")), o.message().value_or(QStringLiteral("-"))));
}
} // namespace lu

namespace {

// The one record with all optional parts filled in. The "full" row of readsUserRecords expects
// exactly its end date and plan name, so the two have to change together.
const QByteArray kUser = R"({"id":7,"name":"Sara","email":"sara@example.com","phone":null,"is_verified":true,)"
                         R"("is_subscribed":true,"subscription":{"status":"active","is_active":true,)"
                         R"("ends_at":"2027-01-02T03:04:05Z","plan":{"name":"Yearly"}}})";
// Built from kUser at start-up, so it has to stay below it: constants in one source file are
// initialized in the order they are written.
const QByteArray kMe = "{\"user\":" + kUser + "}";

QByteArray signedIn(const QByteArray &token)
{
    return "{\"token\":\"" + token + "\",\"user\":" + kUser + "}";
}

std::optional<QString> storedToken()
{
    // Reads the keyring itself rather than the provider's state, so the checks see what a later
    // launch would find. An empty optional means that no token is stored.
    return await(TokenStore::instance().read());
}

// An address where nothing listens: connections are refused at once.
QUrl closedPort()
{
    // Listening without naming a port lets the system pick a free one. Once the server is closed
    // the number is still known but nobody answers there, so a connection fails at once instead of
    // running into a timeout.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
}

} // namespace

// Each test builds its own AuthProvider, but the ApiClient, the TokenStore and the keyring behind
// it are shared by the whole process. init() therefore resets all of them, and a test may change
// the address, the timeouts or the stored token without undoing it.
class AuthProviderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;

    const QString api(const char *path) const { return QStringLiteral("/api/v1") + QLatin1String(path); }

    // Signs in through the service with this token; the provider then holds the session.
    void signIn(AuthProvider &provider, const QByteArray &token)
    {
        // The answer is registered for one request, so a test can sign in twice and get a
        // different token each time.
        m_service->once("POST", api("/auth/login"), FakeResponse::json(signedIn(token)));
        const AuthOutcome outcome = await(provider.login(QStringLiteral("sara@example.com"), QStringLiteral("pw")));
        QVERIFY(outcome.ok());
        QCOMPARE(provider.status(), Status::authenticated);
    }

private slots:
    void initTestCase()
    {
        // The keyring outlives the process, so these tests write under a service name of their
        // own. It has to be set before the first store is used, which is the probe below.
        SecureStore::setDefaultService(QStringLiteral("lumora-test-auth-provider"));
        // Writing a probe first turns a locked or absent keyring into one clear message instead of
        // a failure in each test that stores a token.
        QVERIFY2(await(SecureStore().write(QStringLiteral("probe"), QStringLiteral("1"))),
                 "the test session needs an unlocked keyring");
    }

    void init()
    {
        // A new service starts with no requests counted and no answers left over, which the exact
        // request counts below rely on. The base address is set again because it belongs to this
        // service and because some tests leave it on a closed port.
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        ApiClient::instance().setToken(std::nullopt);
        // launchCheck shortens both limits to 300 ms; without this line the later tests would
        // inherit them and delayed answers could time out.
        ApiClient::instance().setTimeouts(ApiClient::kConnectTimeout, ApiClient::kReceiveTimeout);
        // A token left by the previous test or by an earlier run would be found by bootstrap() and
        // turn a signed-out start into a launch check.
        await(TokenStore::instance().remove());
    }

    void readsUserRecords_data()
    {
        // The rows separate two kinds of bad data. A subscription or plan that is not an object is
        // read as absent and the user stays usable, while an id, flag or end date of the wrong
        // JSON type rejects the whole record.
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("subscribed");
        QTest::addColumn<bool>("hasSubscription");
        QTest::addColumn<bool>("hasEnd");
        QTest::addColumn<QString>("plan");
        QTest::newRow("full") << kUser << true << true << true << true << "Yearly";
        QTest::newRow("only id") << QByteArray(R"({"id":1})") << true << false << false << false << "";
        QTest::newRow("subscription not an object") << QByteArray(R"({"id":1,"subscription":[1]})")
                                                    << true << false << false << false << "";
        // An end given as text that is no date leaves the subscription in place without an end.
        // The row with a number in the same field is rejected instead, since there the type itself
        // is wrong.
        QTest::newRow("end that is no date") << QByteArray(R"({"id":1,"subscription":{"ends_at":"soon"}})")
                                             << true << false << true << false << "";
        QTest::newRow("plan not an object") << QByteArray(R"({"id":1,"subscription":{"plan":"Gold"}})")
                                            << true << false << true << false << "";
        QTest::newRow("end as a number") << QByteArray(R"({"id":1,"subscription":{"ends_at":1700000000}})")
                                         << false << false << false << false << "";
        QTest::newRow("id as a string") << QByteArray(R"({"id":"7"})") << false << false << false << false << "";
        QTest::newRow("no id") << QByteArray(R"({"name":"x"})") << false << false << false << false << "";
        // A fraction is refused rather than cut down to 7, which would be the id of another user.
        QTest::newRow("id as a fraction") << QByteArray(R"({"id":7.5})") << false << false << false << false << "";
        QTest::newRow("subscribed as text") << QByteArray(R"({"id":1,"is_subscribed":"true"})")
                                            << false << false << false << false << "";
    }
    void readsUserRecords()
    {
        QFETCH(QByteArray, user);
        QFETCH(bool, valid);
        QFETCH(bool, subscribed);
        QFETCH(bool, hasSubscription);
        QFETCH(bool, hasEnd);
        QFETCH(QString, plan);
        const json::object object = boost::json::parse(user.toStdString()).as_object();
        // For rejected records the exception is the whole result, so the remaining columns of
        // those rows are fillers that nothing compares.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(ParseError, AppUser::fromJson(object, QStringLiteral("user")));
            return;
        }
        const AppUser read = AppUser::fromJson(object);
        QCOMPARE(read.isSubscribed(), subscribed);
        QCOMPARE(read.subscription().has_value(), hasSubscription);
        // The checks below dereference the subscription, so a record without one ends here.
        if (!hasSubscription)
            return;
        QCOMPARE(read.subscription()->endsAt().has_value(), hasEnd);
        // The expected moment is written out because just one row has an end:
        // 2027-01-02T03:04:05Z, compared in UTC so that the machine's time zone does not matter.
        if (hasEnd)
            QCOMPARE(*read.subscription()->endsAt(), QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(read.subscription()->planName().value_or(QString()), plan);
    }

    // The launch check: only a refusal of the token forgets it; an answer that says nothing about it keeps it.
    void launchCheck_data()
    {
        // "serve" answers with the row's status and body, "silent" takes the request and gives no
        // answer, and "refused" has no listener at all. The status 0 and the empty body of the
        // last two rows are unused.
        QTest::addColumn<QString>("network");   // "serve", "refused" or "silent"
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Status>("expected");
        QTest::addColumn<bool>("tokenKept");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("pending");
        QTest::newRow("valid token") << "serve" << 200 << kMe << Status::authenticated << true << false << false;
        QTest::newRow("token refused") << "serve" << 401 << QByteArray(R"({"message":"Unauthenticated."})")
                                       << Status::unauthenticated << false << false << false;
        QTest::newRow("account blocked") << "serve" << 403 << QByteArray(R"({"code":"account_blocked"})")
                                         << Status::unauthenticated << false << true << false;
        // The status 403 alone does not condemn the token; the code account_blocked has to come
        // with it. Without the code the token is kept and the check stays pending, just as after a
        // 503.
        QTest::newRow("403 without the block code") << "serve" << 403 << QByteArray(R"({"message":"No"})")
                                                    << Status::unauthenticated << true << false << true;
        QTest::newRow("service error") << "serve" << 503 << QByteArray("{}")
                                       << Status::unauthenticated << true << false << true;
        // The service accepted the token but the user's id is text, so the record cannot be read.
        // That says nothing against the token, which is kept for another try.
        QTest::newRow("unreadable user") << "serve" << 200 << QByteArray(R"({"user":{"id":"7"}})")
                                         << Status::unauthenticated << true << false << true;
        QTest::newRow("no network") << "refused" << 0 << QByteArray()
                                    << Status::unauthenticated << true << false << true;
        QTest::newRow("timeout") << "silent" << 0 << QByteArray()
                                 << Status::unauthenticated << true << false << true;
    }
    void launchCheck()
    {
        QFETCH(QString, network);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Status, expected);
        QFETCH(bool, tokenKept);
        QFETCH(bool, blocked);
        QFETCH(bool, pending);
        // The token has to be in the keyring before bootstrap() runs, because that is where the
        // launch check gets it.
        await(TokenStore::instance().write(QStringLiteral("stored-token")));
        if (network == QLatin1String("serve"))
            m_service->on("GET", api("/auth/me"), FakeResponse::json(body, status));
        else if (network == QLatin1String("silent"))
            m_service->on("GET", api("/auth/me"), FakeResponse::silence());
        else
            ApiClient::instance().setBaseUrl(closedPort());
        // Without short limits the "silent" row would wait for the normal ones. init() puts those
        // back before the next row.
        ApiClient::instance().setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(300));

        AuthProvider provider(nullptr);
        // Creating a provider reads nothing yet: the status is unknown until bootstrap() has run.
        QCOMPARE(provider.status(), Status::unknown);
        QSignalSpy changed(&provider, &AuthProvider::changed);
        await(provider.bootstrap());

        QCOMPARE(provider.status(), expected);
        QCOMPARE(provider.blocked(), blocked);
        QCOMPARE(provider.checkPending(), pending);
        QCOMPARE(provider.user().has_value(), expected == Status::authenticated);
        // With the check still pending the token stays in the keyring, but the client goes on
        // without it, so later requests are sent as signed out until a new check succeeds.
        QCOMPARE(ApiClient::instance().hasToken(), expected == Status::authenticated);
        QCOMPARE(storedToken(), tokenKept ? std::optional(QStringLiteral("stored-token")) : std::nullopt);
        // The check reports its outcome in one signal, whichever way it ends, so listeners do not
        // see a state in between.
        QCOMPARE(changed.count(), 1);
        // The stored token went out with the check itself, even in the rows where the client no
        // longer holds it afterwards. The "refused" row has no request to look at.
        if (network == QLatin1String("serve"))
            QCOMPARE(m_service->lastRequest().header("Authorization"), QByteArray("Bearer stored-token"));
        if (expected == Status::authenticated)
            QCOMPARE(provider.user()->name(), QStringLiteral("Sara"));
    }

    void launchWithoutTokenAsksNothing()
    {
        AuthProvider provider(nullptr);
        QSignalSpy changed(&provider, &AuthProvider::changed);
        await(provider.bootstrap());
        // An empty keyring is a definite answer, so the status moves on from unknown to
        // unauthenticated and this is signalled, without asking the service.
        QCOMPARE(provider.status(), Status::unauthenticated);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_service->requestCount(), 0);
    }

    // An offline launch keeps the session for a later check, which signs in, or forgets it when refused.
    void recheckAfterAnOfflineLaunch_data()
    {
        QTest::addColumn<int>("secondStatus");
        QTest::addColumn<QByteArray>("secondBody");
        QTest::addColumn<Status>("expected");
        QTest::addColumn<bool>("tokenKept");
        QTest::newRow("service back") << 200 << kMe << Status::authenticated << true;
        QTest::newRow("refused on return") << 401 << QByteArray("{}") << Status::unauthenticated << false;
        QTest::newRow("still down") << 502 << QByteArray("{}") << Status::unauthenticated << true;
    }
    void recheckAfterAnOfflineLaunch()
    {
        QFETCH(int, secondStatus);
        QFETCH(QByteArray, secondBody);
        QFETCH(Status, expected);
        QFETCH(bool, tokenKept);
        await(TokenStore::instance().write(QStringLiteral("stored-token")));
        // Two single answers for the same path are used up in the order they were added: the 503
        // meets the launch check and the row's answer meets the second one.
        m_service->once("GET", api("/auth/me"), FakeResponse::json("{}", 503));
        m_service->once("GET", api("/auth/me"), FakeResponse::json(secondBody, secondStatus));
        AuthProvider provider(nullptr);
        await(provider.bootstrap());
        QVERIFY(provider.checkPending());

        await(provider.recheck());
        QCOMPARE(provider.status(), expected);
        // A check stays due just when nobody is signed in and a token is still kept. Of the three
        // rows that is "still down"; "refused on return" has lost its token and "service back" has
        // its session.
        QCOMPARE(provider.checkPending(), expected != Status::authenticated && tokenKept);
        QCOMPARE(storedToken().has_value(), tokenKept);
        QCOMPARE(ApiClient::instance().hasToken(), expected == Status::authenticated);
        QCOMPARE(m_service->requestCount(), 2);
        // Nothing left to check: no further request.
        if (!provider.checkPending()) {
            // With nothing pending, recheck() must return without asking, so the count stays at
            // two: one request from bootstrap() and one from the first recheck().
            await(provider.recheck());
            QCOMPARE(m_service->requestCount(), 2);
        }
    }

    // Started with the service down, the kept session comes back by itself: at once when any request succeeds,
    // else on a timer that waits longer after each failed try.
    void theKeptSessionIsCheckedAgainByItself()
    {
        await(TokenStore::instance().write(QStringLiteral("stored-token")));
        ApiClient::instance().setBaseUrl(closedPort());
        AuthProvider provider(nullptr);
        await(provider.bootstrap());
        QVERIFY(provider.checkPending());
        // The failed launch check has already scheduled the first retry. The value read here is
        // the length of the current wait, which doubles once that try fails too.
        QCOMPARE(provider.nextRecheckMs(), AuthProvider::kFirstRecheckMs);
        // The service is still down at the first timed try: the next waits twice as long.
        QTRY_COMPARE_WITH_TIMEOUT(provider.nextRecheckMs(), 2 * AuthProvider::kFirstRecheckMs,
                                  AuthProvider::kFirstRecheckMs + 3000);
        QVERIFY(provider.checkPending());

        // The service is back; a page's request succeeds, and the session is checked without waiting for the timer.
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_service->on("GET", api("/genres"), FakeResponse::json("{\"data\":[]}"));
        // This answer is given once, so the session has to be restored by a single check.
        m_service->once("GET", api("/auth/me"), FakeResponse::json(kMe));
        // This request has nothing to do with the account; its success alone shows that the
        // service is back. The check it sets off runs separately and may still be out when this
        // call returns, hence the polling on the next line.
        await(ApiClient::instance().getJson(QStringLiteral("/genres")));
        QTRY_COMPARE_WITH_TIMEOUT(provider.status(), Status::authenticated, 2000);
        QVERIFY(!provider.checkPending());
        // Zero means that no further try is scheduled: the timer has to stop once the session is
        // back.
        QCOMPARE(provider.nextRecheckMs(), 0);
        QVERIFY(ApiClient::instance().hasToken());
    }

    // Without any request, the timer alone brings the session back once the service answers.
    void theTimerAloneBringsTheSessionBack()
    {
        await(TokenStore::instance().write(QStringLiteral("stored-token")));
        // The first answer fails the launch check, the second is for the try made by the timer.
        m_service->once("GET", api("/auth/me"), FakeResponse::json("{}", 502));
        m_service->once("GET", api("/auth/me"), FakeResponse::json(kMe));
        AuthProvider provider(nullptr);
        await(provider.bootstrap());
        QVERIFY(provider.checkPending());
        QTRY_COMPARE_WITH_TIMEOUT(provider.status(), Status::authenticated, AuthProvider::kFirstRecheckMs + 3000);
        // Two requests in all, the launch check and one timed try. The test sends none itself, so
        // nothing but the timer can have caused the second.
        QCOMPARE(m_service->requestCount(), 2);
    }

    void loginOutcomes_data()
    {
        // The email column is the address that the code has to be entered for, set when a code is
        // needed and empty otherwise. The message column is empty for a successful sign-in and for
        // an outcome that asks for a code.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("needsCode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::newRow("signed in") << 200 << signedIn("new-token") << true << false << "" << "";
        QTest::newRow("unverified, address named")
            << 403 << QByteArray(R"({"needs_verification":true,"email":"other@example.com","message":"Verify"})")
            << false << true << "other@example.com" << "";
        QTest::newRow("unverified, no address") << 403 << QByteArray(R"({"needs_verification":true})")
                                                << false << true << "sara@example.com" << "";
        // The flag counts when it is a JSON true. The text "true" does not send the user to the
        // code page; the answer is handled as a plain failure with its message.
        QTest::newRow("unverified as text is a failure")
            << 403 << QByteArray(R"({"needs_verification":"true","message":"Verify first"})")
            << false << false << "" << "Verify first";
        QTest::newRow("blocked account") << 403 << QByteArray(R"({"code":"account_blocked","message":"Blocked"})")
                                         << false << false << "" << "Blocked";
        // The text listed under a field is preferred to the general message: the page gets "These
        // credentials do not match." and not "Invalid".
        QTest::newRow("wrong password")
            << 422 << QByteArray(R"({"message":"Invalid","errors":{"email":["These credentials do not match."]}})")
            << false << false << "" << "These credentials do not match.";
        // A status of 200 is not enough. If the user cannot be read or the token is missing, the
        // outcome is a failure with a general text, and even the token that did arrive here is not
        // stored.
        QTest::newRow("user id as text") << 200 << QByteArray(R"({"token":"t","user":{"id":"7"}})")
                                         << false << false << "" << "Something went wrong.";
        QTest::newRow("no token") << 200 << QByteArray("{\"user\":" + kUser + "}")
                                  << false << false << "" << "Something went wrong.";
    }
    void loginOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(bool, needsCode);
        QFETCH(QString, email);
        QFETCH(QString, message);
        m_service->on("POST", api("/auth/login"), FakeResponse::json(body, status));
        AuthProvider provider(nullptr);
        // With no stored token this settles the status on unauthenticated. The spy is created
        // afterwards, so it counts the changes made by the login alone.
        await(provider.bootstrap());
        QSignalSpy changed(&provider, &AuthProvider::changed);

        const AuthOutcome outcome = await(provider.login(QStringLiteral("sara@example.com"), QStringLiteral("pw")));
        QCOMPARE(outcome.ok(), ok);
        QCOMPARE(outcome.needsCode(), needsCode);
        QCOMPARE(outcome.email().value_or(QString()), email);
        QCOMPARE(outcome.message().value_or(QString()), message);
        QCOMPARE(provider.status(), ok ? Status::authenticated : Status::unauthenticated);
        // A failed sign-in alters nothing in the session and so signals nothing; the page learns
        // of it from the returned outcome.
        QCOMPARE(changed.count(), ok ? 1 : 0);
        // This holds for the blocked row too: the refusal is passed on as a message, while
        // blocked() tells that an existing session was ended by a block.
        QVERIFY(!provider.blocked());
        QCOMPARE(storedToken(), ok ? std::optional(QStringLiteral("new-token")) : std::nullopt);
        QCOMPARE(ApiClient::instance().hasToken(), ok);
        QCOMPARE(sortedKeysOf(bodyOf(m_service->lastRequest())), (QStringList{"email", "password"}));
    }

    // Registration, codes and reset: each operation's request and what its success and failure tell the page.
    void accountOperations_data()
    {
        // One row describes one call: which operation to run, what the service answers, the path
        // and body keys the request must have, the outcome for the page and the session status
        // afterwards.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<AuthOutcome>("expected");
        QTest::addColumn<Status>("after");
        const QStringList registerKeys{"email", "name", "password", "password_confirmation"};
        const QStringList resetKeys{"code", "email", "password", "password_confirmation"};
        const QString email = QStringLiteral("sara@example.com");
        // A successful registration does not sign in. The outcome asks for a code and carries the
        // address that was registered, although the answer itself contains just a message.
        QTest::newRow("register") << "register" << 201 << QByteArray(R"({"message":"Code sent"})") << "/auth/register"
                                  << registerKeys << AuthOutcome::verify(email) << Status::unauthenticated;
        QTest::newRow("register taken")
            << "register" << 422 << QByteArray(R"({"errors":{"email":["The email has already been taken."]}})")
            << "/auth/register" << registerKeys << AuthOutcome::failure("The email has already been taken.")
            << Status::unauthenticated;
        QTest::newRow("verify") << "verify" << 200 << signedIn("verified-token") << "/auth/verify"
                                << QStringList{"code", "email"} << AuthOutcome::success() << Status::authenticated;
        QTest::newRow("verify wrong code") << "verify" << 422 << QByteArray(R"({"message":"Invalid code."})")
                                           << "/auth/verify" << QStringList{"code", "email"}
                                           << AuthOutcome::failure("Invalid code.") << Status::unauthenticated;
        QTest::newRow("resend") << "resend" << 200 << QByteArray("{}") << "/auth/resend" << QStringList{"email"}
                                << AuthOutcome::success() << Status::unauthenticated;
        // The answer has no body, so the text comes from the status alone. The "forgot, server
        // error" row does the same for 500, where the number becomes part of the text.
        QTest::newRow("resend too often")
            << "resend" << 429 << QByteArray() << "/auth/resend" << QStringList{"email"}
            << AuthOutcome::failure("Too many requests. Please wait a minute and try again.")
            << Status::unauthenticated;
        // Success here leads to the code page as well, so it is expressed like a registration: a
        // code is needed, for the address that was typed in.
        QTest::newRow("forgot") << "forgot" << 200 << QByteArray("{}") << "/auth/forgot-password"
                                << QStringList{"email"} << AuthOutcome::verify(email) << Status::unauthenticated;
        QTest::newRow("forgot, server error") << "forgot" << 500 << QByteArray() << "/auth/forgot-password"
                                              << QStringList{"email"}
                                              << AuthOutcome::failure("Server error (500). Please try again.")
                                              << Status::unauthenticated;
        // The answer holds a complete token and user on purpose. They must be ignored: after a
        // reset nobody is signed in and the keyring stays empty.
        QTest::newRow("reset signs nobody in") << "reset" << 200 << signedIn("not-used") << "/auth/reset-password"
                                               << resetKeys << AuthOutcome::success() << Status::unauthenticated;
        QTest::newRow("reset expired code") << "reset" << 422 << QByteArray(R"({"message":"Code expired."})")
                                            << "/auth/reset-password" << resetKeys
                                            << AuthOutcome::failure("Code expired.") << Status::unauthenticated;
    }
    void accountOperations()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        QFETCH(QStringList, keys);
        QFETCH(AuthOutcome, expected);
        QFETCH(Status, after);
        // The answer is registered for the row's path alone. Rows without a body use empty(), so
        // that the client meets a response with no JSON at all.
        m_service->on("POST", QStringLiteral("/api/v1") + path,
                      body.isEmpty() ? FakeResponse::empty(status) : FakeResponse::json(body, status));
        AuthProvider provider(nullptr);
        await(provider.bootstrap());

        const QString email = QStringLiteral("sara@example.com");
        const QString pw = QStringLiteral("secret123");
        AuthOutcome outcome;
        // The names are matched one after another and the last branch takes whatever is left,
        // which is "reset" in the present rows. A new operation needs its own branch above it, or
        // it would run as a reset.
        if (operation == QLatin1String("register"))
            outcome = await(provider.registerAccount(email, QStringLiteral("Sara"), pw, pw));
        else if (operation == QLatin1String("verify"))
            outcome = await(provider.verify(QStringLiteral("123456"), email));
        else if (operation == QLatin1String("resend"))
            outcome = await(provider.resend(email));
        else if (operation == QLatin1String("forgot"))
            outcome = await(provider.forgotPassword(email));
        else
            outcome = await(provider.resetPassword(QStringLiteral("123456"), email, pw, pw));

        // The outcomes are compared as a whole, including the address and the message; toString()
        // above makes a difference readable.
        QCOMPARE(outcome, expected);
        QCOMPARE(provider.status(), after);
        // Of these operations, a successful verification is the one that signs in, and a token is
        // stored exactly in that case.
        QCOMPARE(storedToken().has_value(), after == Status::authenticated);
        const FakeRequest request = m_service->lastRequest();
        QCOMPARE(request.path, QStringLiteral("/api/v1") + path);
        keys.sort();
        QCOMPARE(sortedKeysOf(bodyOf(request)), keys);
    }

    // A rejection of the session's token on any request ends it once, whatever asked.
    void rejectionOnAnyRequestEndsTheSession_data()
    {
        // There are two ways to lose a session: a 401, and a 403 with the code account_blocked.
        // They end it alike and differ in what blocked() says afterwards.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("401") << 401 << QByteArray("{}") << false;
        QTest::newRow("blocked") << 403 << QByteArray(R"({"code":"account_blocked"})") << true;
    }
    void rejectionOnAnyRequestEndsTheSession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, blocked);
        AuthProvider provider(nullptr);
        await(provider.bootstrap());
        signIn(provider, "session-token");
        // Registered for repeated use, since two requests are going to be refused.
        m_service->on("GET", api("/me/favorites"), FakeResponse::json(body, status));
        QSignalSpy changed(&provider, &AuthProvider::changed);

        // Two requests out at once with the token: both are refused, the session ends once.
        int failed = 0;
        // The captures live in this lambda object and not in the coroutine, so it is kept in a
        // named variable that outlives both calls.
        auto request = [&]() -> QCoro::Task<> {
            try {
                co_await ApiClient::instance().getJson(QStringLiteral("/me/favorites"));
            } catch (const ApiError &) {
                ++failed;
            }
        };
        // A QCoro task runs at once up to its first suspension, so both requests are started
        // before the event loop delivers either refusal.
        auto first = request();
        auto second = request();
        QTRY_COMPARE(failed, 2);
        QCOMPARE(m_service->requests().last().header("Authorization"), QByteArray("Bearer session-token"));
        QCOMPARE(provider.status(), Status::unauthenticated);
        QCOMPARE(provider.blocked(), blocked);
        QVERIFY(!provider.user());
        QVERIFY(!ApiClient::instance().hasToken());
        // The first refusal ends the session. The second belongs to a token that is no longer in
        // use and must not signal the end again.
        QCOMPARE(changed.count(), 1);
        // The status and the client's token are cleared at once, while removal from the keyring
        // finishes later, so this check polls.
        QTRY_VERIFY(!storedToken());
        // A further report once signed out changes nothing, not even what ended the session.
        provider.onSessionInvalid(!blocked);
        // The report above carried the opposite of the row's flag. Had it been accepted, blocked()
        // would have flipped, and a user might be told the wrong reason for being signed out.
        QCOMPARE(provider.blocked(), blocked);
        QCOMPARE(changed.count(), 1);
    }

    // A refusal that arrives for a token already replaced (signed out and in again) leaves the new session alone.
    void lateRejectionOfAReplacedTokenIsIgnored()
    {
        AuthProvider provider(nullptr);
        await(provider.bootstrap());
        signIn(provider, "first-token");
        // The delay keeps this refusal back until the session has been replaced. It answers a
        // request that was sent with the first token.
        m_service->on("GET", api("/me/favorites"), FakeResponse::json("{}", 401).withDelay(400));
        m_service->on("POST", api("/auth/logout"), FakeResponse::json("{}"));
        bool lateDone = false;
        auto request = [&]() -> QCoro::Task<> {
            try {
                co_await ApiClient::instance().getJson(QStringLiteral("/me/favorites"));
            } catch (const ApiError &) {
            }
            // Set after the call has ended in either way, so the test can wait for the late
            // refusal to be dealt with.
            lateDone = true;
        };
        auto late = request();
        // The login is the first request and the favorites call the second. Waiting for both makes
        // sure that the call has left with the old token before logout() clears it.
        QVERIFY(m_service->waitForRequests(2));

        await(provider.logout());
        signIn(provider, "second-token");
        // The session is checked after the refusal has come in; looking earlier would prove
        // nothing.
        QTRY_VERIFY(lateDone);
        QCOMPARE(provider.status(), Status::authenticated);
        // Status and keyring are both checked, because acting on the late 401 would sign the user
        // out and also delete the token that was just stored.
        QCOMPARE(storedToken(), std::optional(QStringLiteral("second-token")));
        QVERIFY(ApiClient::instance().hasToken());
    }

    // Signing in while a slow launch check is out: the check's failure, arriving later, does not undo it.
    void signInDuringTheLaunchCheckStands()
    {
        await(TokenStore::instance().write(QStringLiteral("stored-token")));
        m_service->on("GET", api("/auth/me"), FakeResponse::json("{}", 503).withDelay(400));
        AuthProvider provider(nullptr);
        // The task is kept and not awaited, so the check stays open while the test signs in. It is
        // awaited below.
        auto launch = provider.bootstrap();
        // By now the check has read the old token and asked the service. Signing in before that
        // would test a different order of events.
        QVERIFY(m_service->waitForRequests(1));
        signIn(provider, "new-token");
        // Tasks can be moved but not copied. Waiting here lets the delayed 503 arrive and be
        // handled before the state is checked.
        await(std::move(launch));
        QCOMPARE(provider.status(), Status::authenticated);
        // On its own, a 503 at launch leaves the status unauthenticated with a check pending, as
        // in launchCheck. Neither may be applied once a newer session exists.
        QVERIFY(!provider.checkPending());
        QVERIFY(ApiClient::instance().hasToken());
        QCOMPARE(storedToken(), std::optional(QStringLiteral("new-token")));
    }

    void profileUpdate_data()
    {
        // An empty new password means that the password stays. In that case current_password is
        // left out as well, although the test passes "old" for it in both rows.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("name and phone only") << "" << QStringList{"name", "phone"};
        QTest::newRow("with a new password")
            << "new-secret" << QStringList{"current_password", "name", "password", "password_confirmation", "phone"};
    }
    void profileUpdate()
    {
        QFETCH(QString, password);
        QFETCH(QStringList, keys);
        AuthProvider provider(nullptr);
        await(provider.bootstrap());
        signIn(provider, "session-token");
        m_service->once("PATCH", api("/auth/profile"),
                        FakeResponse::json(R"({"user":{"id":7,"name":"Sara K","phone":"0912"}})"));
        QSignalSpy changed(&provider, &AuthProvider::changed);

        AuthOutcome outcome = await(provider.updateProfile(QStringLiteral("Sara K"), QStringLiteral("0912"),
                                                           QStringLiteral("old"), password, password));
        QVERIFY(outcome.ok());
        QCOMPARE(changed.count(), 1);
        // The held record is replaced by the user in the answer, so the new name shows without
        // another request for the profile.
        QCOMPARE(provider.user()->name(), QStringLiteral("Sara K"));
        QCOMPARE(provider.user()->phone(), std::optional(QStringLiteral("0912")));
        const FakeRequest request = m_service->lastRequest();
        QCOMPARE(request.method, QByteArray("PATCH"));
        QCOMPARE(sortedKeysOf(bodyOf(request)), keys);

        // A refused change keeps the record and says why.
        m_service->once("PATCH", api("/auth/profile"),
                        FakeResponse::json(R"({"errors":{"current_password":["The password is incorrect."]}})", 422));
        outcome = await(provider.updateProfile(QStringLiteral("Other"), QString(), QStringLiteral("bad"), password,
                                               password));
        // The text given for the current_password field reaches the page as the failure's message.
        QCOMPARE(outcome, AuthOutcome::failure(QStringLiteral("The password is incorrect.")));
        QCOMPARE(provider.user()->name(), QStringLiteral("Sara K"));
        // The count is still the one from the successful change: a refused update must not signal,
        // since nothing was altered.
        QCOMPARE(changed.count(), 1);
        // A 422 concerns the submitted fields and not the token, so the session goes on.
        QCOMPARE(provider.status(), Status::authenticated);
    }

    void logoutWhileTheServiceIsDown()
    {
        AuthProvider provider(nullptr);
        await(provider.bootstrap());
        signIn(provider, "session-token");
        // The address is changed after signing in, which still needs the service. The provider
        // then has a session to end but nobody to tell.
        ApiClient::instance().setBaseUrl(closedPort());
        QSignalSpy changed(&provider, &AuthProvider::changed);

        // The call to the service fails here, yet logout() has to complete without an error and
        // clear the session locally.
        await(provider.logout());
        QCOMPARE(provider.status(), Status::unauthenticated);
        QVERIFY(!provider.user());
        QVERIFY(!ApiClient::instance().hasToken());
        // No polling is needed, unlike after a rejected request: logout() is awaited, and it must
        // not finish before the token is out of the keyring.
        QVERIFY(!storedToken());
        QCOMPARE(changed.count(), 1);
    }

    void logoutTellsTheService()
    {
        AuthProvider provider(nullptr);
        await(provider.bootstrap());
        signIn(provider, "session-token");
        m_service->on("POST", api("/auth/logout"), FakeResponse::json("{}"));
        await(provider.logout());
        const FakeRequest request = m_service->lastRequest();
        QCOMPARE(request.path, api("/auth/logout"));
        // The service has to learn which session ends, so the request must go out while the client
        // still has the token. Clearing it first would send a logout without this header.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer session-token"));
        QVERIFY(request.body.isEmpty());
        // Servers may refuse a POST that does not state its length.
        QCOMPARE(request.header("Content-Length"), QByteArray("0"));
        QCOMPARE(provider.status(), Status::unauthenticated);
    }
};

// The provider needs an event loop for its network calls, timer and keyring access but no window,
// so the guiless main is enough.
QTEST_GUILESS_MAIN(AuthProviderTest)
#include "auth_provider_test.moc"
