// The HTTP layer against a real server on loopback: envelope, bodies, errors, the session interceptor.
#include "core/api_client.h"
#include "await.h"
#include "fake_service.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <boost/json/serialize.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

using namespace lu;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
namespace json = boost::json;
using Kind = ApiError::Kind;

// Makes FakeResponse known to Qt's metatype system, which carries it through the test-data
// columns. The macro specialises a Qt template and so has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Runs a request to completion; the error, if any, comes back instead of being thrown.
struct Outcome {
    // After run() exactly one of the two is set: map when the task returned, error when it threw.
    std::optional<json::object> map;
    std::exception_ptr error;
    // Finds the type by rethrowing the stored exception. Gives null both for success and for an
    // exception that is not an ApiError, so callers check the pointer before using it.
    const ApiError *apiError() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const ApiError &e) {
            // The copy outlives the catch block, but there is one per thread: the next apiError()
            // call that finds an ApiError replaces it, whichever Outcome it is called on. Read
            // what you need before calling it again.
            static thread_local std::optional<ApiError> kept;
            kept.emplace(e);
            return &*kept;
        } catch (...) {
        }
        return nullptr;
    }
};

// Takes the task by value because a QCoro task can be moved but not copied. Catching everything
// keeps errors of other types visible to the tests through Outcome::error.
Outcome run(QCoro::Task<json::object> task)
{
    Outcome o;
    try {
        o.map = lumora::test::await(std::move(task));
    } catch (...) {
        o.error = std::current_exception();
    }
    return o;
}

// Boost.JSON writes members in the order they were inserted, so comparing this text also checks
// member order. It writes doubles with an exponent, hence 3.5E0 in the expected values.
QString text(const json::object &o)
{
    return QString::fromStdString(json::serialize(o));
}

} // namespace

class ApiClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    // One instance serves the whole process, so a token, timeout or handler set by one test would
    // reach the next if init() did not put it back.
    ApiClient &api = ApiClient::instance();

private slots:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        api.setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        api.setToken(std::nullopt);
        api.setLocale(QStringLiteral("fa"));
        api.setTimeouts(ApiClient::kConnectTimeout, ApiClient::kReceiveTimeout);
        // Handlers set by the tests capture local variables by reference. Dropping the handler
        // here keeps a later answer from calling into a test function that has already returned.
        api.onSessionInvalid = nullptr;
    }

    void envelope_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("expected");
        // A JSON object passes through unchanged, with its members in the order sent; every other
        // kind of body in these rows is wrapped as the value of "data", and an empty body becomes
        // null there.
        QTest::newRow("object") << FakeResponse::json(R"({"b":1,"a":[2]})") << R"({"b":1,"a":[2]})";
        QTest::newRow("bare array") << FakeResponse::json("[1,2]") << R"({"data":[1,2]})";
        QTest::newRow("string") << FakeResponse::json(R"("hi")") << R"({"data":"hi"})";
        QTest::newRow("number") << FakeResponse::json("3.5") << R"({"data":3.5E0})";
        QTest::newRow("empty body") << FakeResponse::empty(204) << R"({"data":null})";
        QTest::newRow("plain text") << FakeResponse::text(QStringLiteral("pong")) << R"({"data":"pong"})";
        // The charset parameter must not hide the JSON type: taken as plain text, the body would
        // come back as the string "[]" instead of an empty array.
        FakeResponse charset = FakeResponse::empty().withHeader("Content-Type", "application/json; charset=utf-8");
        charset.body = "[]";
        QTest::newRow("json with charset") << charset << R"({"data":[]})";
        // The 30-digit integer fits no 64-bit type, so it is expected as the nearest double rather
        // than as an error; digits beyond double precision are lost.
        QTest::newRow("integer beyond 64 bits") << FakeResponse::json(R"({"n":123456789012345678901234567890})")
                                                << R"({"n":1.2345678901234568E29})";
    }
    void envelope()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, expected);
        m_service->on("GET", QStringLiteral("/api/v1/x"), answer);
        const Outcome o = run(api.getJson(QStringLiteral("/x")));
        QVERIFY(o.map);
        QCOMPARE(text(*o.map), expected);
    }

    void requestsCarryHeadersBodiesAndQueries()
    {
        // The route is registered with an empty method because the same path has to answer GET,
        // POST and PATCH below.
        m_service->on("", QStringLiteral("/api/v1/r"), FakeResponse::json("{}"));
        api.setToken(QStringLiteral("secret-token"));
        api.setLocale(QStringLiteral("en"));

        // The first value holds characters with a meaning of their own in a query. Left unescaped,
        // "&" would start another pair, and the decoded list compared below would no longer have
        // three entries.
        run(api.getJson(QStringLiteral("/r"), {{"q", "a+b & c=d"}, {"page", "2"}, {"s", "ژانر"}}));
        auto req = m_service->lastRequest();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.header("Authorization"), QByteArray("Bearer secret-token"));
        QCOMPARE(req.header("Accept-Language"), QByteArray("en"));
        QCOMPARE(req.header("Accept"), QByteArray("application/json"));
        QCOMPARE(req.query.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{"q", "a+b & c=d"}, {"page", "2"}, {"s", "ژانر"}}));

        // The body is compared byte for byte, so this also fixes the member order and the absence
        // of extra white space.
        run(api.postJson(QStringLiteral("/r"), json::object{{"email", "a@b.c"}, {"n", 1}}));
        req = m_service->lastRequest();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(req.body, QByteArray(R"({"email":"a@b.c","n":1})"));

        // Without a body argument nothing is sent, not even an empty object, and no Content-Type
        // is announced.
        run(api.postJson(QStringLiteral("/r")));
        QVERIFY(m_service->lastRequest().body.isEmpty());
        QVERIFY(!m_service->lastRequest().hasHeader("Content-Type"));

        run(api.patchJson(QStringLiteral("/r"), json::object{{"name", "x"}}));
        QCOMPARE(m_service->lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(m_service->lastRequest().body, QByteArray(R"({"name":"x"})"));

        // An empty token is no token.
        api.setToken(QString());
        run(api.getJson(QStringLiteral("/r")));
        QVERIFY(!m_service->lastRequest().hasHeader("Authorization"));
    }

    void errorMessages_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        // "zeta" is sent before "alpha", so a reader that sorted the fields by name would wrongly
        // pick "Alpha wrong".
        QTest::newRow("422 first text of first field, in the order sent")
            << FakeResponse::json(R"({"message":"Invalid","errors":{"zeta":["Zeta wrong"],"alpha":["Alpha wrong"]}})", 422)
            << "Zeta wrong";
        // Only an array counts as a field's list of texts. The plain string "bad" is passed over
        // in favour of the top-level message, and so is the empty array in the next row.
        QTest::newRow("422 first value a string falls to message")
            << FakeResponse::json(R"({"message":"Check the form","errors":{"email":"bad"}})", 422) << "Check the form";
        QTest::newRow("422 empty array falls to message")
            << FakeResponse::json(R"({"message":"M","errors":{"email":[]}})", 422) << "M";
        // The number 5 is turned into text rather than skipped; there is no message to fall back
        // on here.
        QTest::newRow("non-string first element") << FakeResponse::json(R"({"errors":{"n":[5]}})", 422) << "5";
        FakeResponse html = FakeResponse::empty(500).withHeader("Content-Type", "text/html");
        html.body = "<html>oops</html>";
        QTest::newRow("500 html") << html << "Server error (500). Please try again.";
        QTest::newRow("401 no body") << FakeResponse::empty(401) << "Not authorized. Please sign in again.";
        QTest::newRow("403 with message") << FakeResponse::json(R"({"message":"Nope"})", 403) << "Nope";
        // An empty message counts as none, so the text chosen for the status is shown instead of a
        // blank one.
        QTest::newRow("403 empty message") << FakeResponse::json(R"({"message":""})", 403)
                                           << "Not authorized. Please sign in again.";
        QTest::newRow("429") << FakeResponse::json("{}", 429) << "Too many requests. Please wait a minute and try again.";
        QTest::newRow("404") << FakeResponse::json("[]", 404) << "Server error (404). Please try again.";
        // A success status does not help when the body is labelled JSON but cannot be parsed; it
        // has to end as an error, not as a wrapped string.
        QTest::newRow("html labelled json on 200") << FakeResponse::json("<html>") << "Something went wrong.";
        // One million opening brackets must end in an ordinary error: a parser that recursed once
        // per level without a limit could exhaust the stack.
        QTest::newRow("nested a million deep") << FakeResponse::json(QByteArray(1000000, '[')) << "Something went wrong.";
    }
    void errorMessages()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        m_service->on("GET", QStringLiteral("/api/v1/e"), answer);
        const Outcome o = run(api.getJson(QStringLiteral("/e")));
        QVERIFY(o.error);
        QCOMPARE(apiErrorMessage(o.error), message);
    }

    void transportFailures()
    {
        // Nobody listens on the port.
        quint16 freePort = 0;
        {
            // Listening without naming a port lets the system pick a free one. The probe closes at
            // the end of the block, so the request below meets a port where nobody listens.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            freePort = probe.serverPort();
        }
        api.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(freePort)));
        Outcome o = run(api.getJson(QStringLiteral("/x")));
        QVERIFY(o.apiError());
        QCOMPARE(o.apiError()->kind(), Kind::connectionError);
        // Without a localisation service the key itself stands in for the translation.
        QCOMPARE(apiErrorMessage(o.error), QStringLiteral("common.cannot_reach_server"));

        api.setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        // The connection breaks off inside the body, and that must be reported as a connection
        // error, not as malformed JSON.
        m_service->on("GET", QStringLiteral("/api/v1/cut"), FakeResponse::json(R"({"data":[1,2,3,4,5,6]})").droppingAfter(5));
        o = run(api.getJson(QStringLiteral("/cut")));
        QVERIFY(o.apiError());
        QCOMPARE(o.apiError()->kind(), Kind::connectionError);

        m_service->on("GET", QStringLiteral("/api/v1/silent"), FakeResponse::silence());
        // The connect limit is far above the receive limit, so the silent answer can only run into
        // the 300 ms one.
        api.setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(300));
        o = run(api.getJson(QStringLiteral("/silent")));
        QVERIFY(o.apiError());
        QCOMPARE(o.apiError()->kind(), Kind::receiveTimeout);
        QCOMPARE(apiErrorMessage(o.error), QStringLiteral("common.cannot_reach_server"));

        // Slow but steady answers keep the receive timeout from firing.
        m_service->on("GET", QStringLiteral("/api/v1/slow"),
                      FakeResponse::json(R"({"ok":true})").withChunks({"{\"ok\"", ":", "true}"}, 150));
        // The chunks are spaced 150 ms apart, half of the 300 ms limit still in force from the
        // silent case, so each one arrives before the timer runs out.
        o = run(api.getJson(QStringLiteral("/slow")));
        QVERIFY(o.map);

        // Exceptions that are not ApiErrors still give a text that can be shown, without their own
        // what() text; a cancelled request gets the same general text.
        QVERIFY(!apiErrorMessage(std::make_exception_ptr(std::runtime_error("x"))).isEmpty());
        QCOMPARE(apiErrorMessage(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("Something went wrong."));
        QCOMPARE(apiErrorMessage(std::make_exception_ptr(ApiError(Kind::cancelled, 0, nullptr))),
                 QStringLiteral("Something went wrong."));
    }

    // A listener whose queue is full and that never accepts: the connection itself never completes.
    void connectTimeout()
    {
        QTcpServer stuck;
        // The smallest backlog leaves as little room as possible for waiting connections, and the
        // sockets below use it up. They stay in the vector until the test ends, because closing
        // them could free a place for the request under test.
        stuck.setListenBacklogSize(0);
        QVERIFY(stuck.listen(QHostAddress::LocalHost));
        stuck.pauseAccepting();
        std::vector<std::unique_ptr<QTcpSocket>> fillers;
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, stuck.serverPort());
        }
        // Runs the event loop so that the fillers' connection attempts really go out before the
        // request does.
        QTest::qWait(200);
        api.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(stuck.serverPort())));
        // Both limits are equal, so the elapsed time would not tell which one fired; the error
        // kind checked below does.
        api.setTimeouts(std::chrono::milliseconds(400), std::chrono::milliseconds(400));
        const Outcome o = run(api.getJson(QStringLiteral("/x")));
        QVERIFY(o.apiError());
        QCOMPARE(o.apiError()->kind(), Kind::connectTimeout);
        QCOMPARE(apiErrorMessage(o.error), QStringLiteral("common.cannot_reach_server"));
    }

    // The token stays with the API host: a redirect elsewhere is not followed.
    void redirectsStayOnTheApiHost()
    {
        FakeService elsewhere;
        // Answers every path and method, so a followed redirect would succeed and be counted
        // instead of failing for some other reason.
        elsewhere.onPrefix("", QStringLiteral("/"), FakeResponse::json(R"({"stolen":true})"));
        m_service->on("GET", QStringLiteral("/api/v1/moved"),
                      FakeResponse::empty(302).withHeader("Location", elsewhere.url(QStringLiteral("/api/v1/x")).toEncoded()));
        m_service->on("GET", QStringLiteral("/api/v1/here"),
                      FakeResponse::empty(302).withHeader("Location", m_service->url(QStringLiteral("/api/v1/target")).toEncoded()));
        m_service->on("GET", QStringLiteral("/api/v1/target"), FakeResponse::json(R"({"ok":true})"));
        api.setToken(QStringLiteral("secret-token"));

        const Outcome away = run(api.getJson(QStringLiteral("/moved")));
        QVERIFY(away.error);
        // The error alone would not prove enough: a count of zero shows that the other service was
        // never contacted, with or without the token.
        QCOMPARE(elsewhere.requestCount(), 0);

        // The opposite case: a redirect within the API's own service is followed, and the second
        // request still carries the token.
        const Outcome same = run(api.getJson(QStringLiteral("/here")));
        QVERIFY(same.map);
        QCOMPARE(m_service->lastRequest().path, QStringLiteral("/api/v1/target"));
        QCOMPARE(m_service->lastRequest().header("Authorization"), QByteArray("Bearer secret-token"));
    }

    // Refused while it arrives: from the announced length, or by counting when the length is unknown.
    void oversizedAnswerIsRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("message");
        // A 200 is no server error: the answer was refused here.
        QTest::newRow("200 announced") << 200 << true << "Something went wrong.";
        QTest::newRow("200 chunked") << 200 << false << "Something went wrong.";
        QTest::newRow("500 announced") << 500 << true << "Server error (500). Please try again.";
    }
    void oversizedAnswerIsRefused()
    {
        QFETCH(int, status);
        QFETCH(bool, announced);
        QFETCH(QString, message);
        // The body is valid JSON, one string about 1 MiB longer than the limit, so size is the
        // only ground for refusing it.
        QByteArray big = "[\"";
        big += QByteArray(ApiClient::kMaxBodyBytes + 1024 * 1024, 'a');
        big += "\"]";
        const FakeResponse answer = FakeResponse::json(big, status);
        // The plain answer announces its length. Split into a first 1024 bytes and the rest, it
        // does not, and the client has to count what arrives.
        m_service->on("GET", QStringLiteral("/api/v1/big"),
                      announced ? answer : answer.withChunks({big.left(1024), big.mid(1024)}));
        const Outcome o = run(api.getJson(QStringLiteral("/big")));
        QVERIFY(o.apiError());
        // A refused 200 has no failing status to report and becomes "other"; a refused 500 keeps
        // its status, so its message still names the server error.
        QCOMPARE(o.apiError()->kind(), status == 200 ? Kind::other : Kind::badResponse);
        QCOMPARE(apiErrorMessage(o.error), message);
    }

    // One byte just inside the receive timeout, for ever: only an overall deadline ends it.
    void aDrippingAnswerMeetsTheDeadline()
    {
        m_service->on("GET", QStringLiteral("/api/v1/drip"), FakeResponse::json(R"({"ok":true})").withDrip(100));
        // A byte every 100 ms keeps resetting the 300 ms receive limit, so the third value, 1200
        // ms for the whole request, is what has to end it.
        api.setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(300), std::chrono::milliseconds(1200));
        // Shared, so a request still running after a failed check never writes into a finished test.
        auto outcome = std::make_shared<std::optional<Outcome>>();
        // The lambda captures nothing: a coroutine copies its parameters into its own frame,
        // whereas captures would live in the lambda object. The result is stored in one step at
        // the end, so has_value() also tells that the request is over.
        auto runner = [](QCoro::Task<json::object> task, std::shared_ptr<std::optional<Outcome>> out) -> QCoro::Task<> {
            Outcome o;
            try {
                o.map = co_await std::move(task);
            } catch (...) {
                o.error = std::current_exception();
            }
            *out = std::move(o);
        };
        // Started before the request, because the elapsed time is the only thing that tells the
        // two limits apart: both report receiveTimeout, but the receive limit alone could have
        // fired after 300 ms.
        QElapsedTimer clock;
        clock.start();
        auto running = runner(api.getJson(QStringLiteral("/drip")), outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->has_value(), 8000);
        // The drip did keep the receive timer from firing.
        QVERIFY2(clock.elapsed() >= 1100, qPrintable(QString::number(clock.elapsed())));
        const Outcome &o = **outcome;
        QVERIFY(o.apiError());
        QCOMPARE(o.apiError()->kind(), Kind::receiveTimeout);
        QCOMPARE(apiErrorMessage(o.error), QStringLiteral("common.cannot_reach_server"));
        // The connection is given up, not left dripping.
        QTRY_COMPARE(m_service->openConnectionCount(), 0);
    }

    // The handler is expected only when a token is set and the answer is a 401, or a 403 whose
    // JSON code is "account_blocked". Its argument is true just for the blocked case; in rows with
    // zero calls the last column is not compared.
    void sessionInterceptor_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("401 signed in") << true << FakeResponse::json("{}", 401) << 1 << false;
        QTest::newRow("403 blocked signed in") << true << FakeResponse::json(R"({"code":"account_blocked"})", 403) << 1 << true;
        QTest::newRow("403 blocked signed out") << false << FakeResponse::json(R"({"code":"account_blocked"})", 403) << 0 << false;
        QTest::newRow("401 signed out") << false << FakeResponse::json("{}", 401) << 0 << false;
        QTest::newRow("403 other code") << true << FakeResponse::json(R"({"code":"forbidden","message":"No"})", 403) << 0 << false;
        // The same bytes as the blocked row but labelled as plain text: the code is not looked for
        // in a body that is not declared JSON.
        QTest::newRow("403 blocked as text") << true << FakeResponse::text(QStringLiteral(R"({"code":"account_blocked"})"), 403) << 0 << false;
        QTest::newRow("500 signed in") << true << FakeResponse::json("{}", 500) << 0 << false;
        QTest::newRow("200 signed in") << true << FakeResponse::json("{}") << 0 << false;
    }
    void sessionInterceptor()
    {
        QFETCH(bool, signedIn);
        QFETCH(FakeResponse, answer);
        QFETCH(int, calls);
        QFETCH(bool, blocked);
        m_service->on("GET", QStringLiteral("/api/v1/me"), answer);
        if (signedIn)
            api.setToken(QStringLiteral("t1"));
        // Records each call's argument, so the list's size gives the number of calls and its first
        // entry the blocked flag.
        QList<bool> seen;
        api.onSessionInvalid = [&](bool b) { seen << b; };
        run(api.getJson(QStringLiteral("/me")));
        QCOMPARE(seen.size(), calls);
        if (calls)
            QCOMPARE(seen.first(), blocked);
    }

    // A rejection of a token the client no longer uses must not end the newer session.
    void staleTokenDoesNotEndTheNewSession()
    {
        // The 200 ms delay leaves time to change the token while the request is still waiting for
        // its 401.
        m_service->on("GET", QStringLiteral("/api/v1/me"), FakeResponse::json("{}", 401).withDelay(200));
        api.setToken(QStringLiteral("old"));
        int calls = 0;
        api.onSessionInvalid = [&](bool) { ++calls; };
        // The order matters: the request is created under "old" and the token replaced before its
        // answer is handled. Swapping the two lines would make the 401 apply to the current token.
        auto task = api.getJson(QStringLiteral("/me"));
        api.setToken(QStringLiteral("new"));
        run(std::move(task));
        QCOMPARE(calls, 0);
        // Confirms that the rejected request really carried the old token; otherwise zero calls
        // would prove nothing about stale tokens.
        QCOMPARE(m_service->lastRequest().header("Authorization"), QByteArray("Bearer old"));
    }
};

// No widgets or windows are involved, so a QCoreApplication is enough to run the event loop that
// the network code needs.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "api_client_test.moc"
