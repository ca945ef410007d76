// The fake service is what every integration test trusts, so it is checked against the real client stack
// (QNetworkAccessManager) and, for the parser's edges, against raw bytes on a socket.

#include "await.h"
#include "fake_service.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <memory>

using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

// Runs an in-process HTTP fake through a real network client, one behaviour per test: routing,
// delays, body framing, dropped and held connections, keep-alive, and how malformed input is
// answered. Most tests program a route on the service, send requests through Call or fetch(), then
// compare the client's Result with what the service recorded. The raw test writes its own bytes to
// a socket instead and reads the answer with holdsFinalResponse() and statusCodes(). A fresh
// service and client are made for every test, so routes, counts and connections never carry over.
// The response type is registered as a metatype because one data table uses it as a column.
Q_DECLARE_METATYPE(lumora::test::FakeResponse)

namespace {

constexpr int kWaitMs = 10000;  // generous: only a hang should ever reach it

// Plain copy of a reply's outcome, which stays usable after the reply is deleted. A status of 0
// means no HTTP status line arrived, as in the transfer timeout test.
struct Result {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  int status = 0;
  QByteArray body;
  QList<QNetworkReply::RawHeaderPair> headers;

  // The first match wins, ignoring case. A missing header and one with an empty value compare
  // equal here, so use hasHeader() to tell them apart.
  QByteArray header(QByteArrayView name) const {
    for (const auto &[key, value] : headers) {
      if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
  }
  bool hasHeader(QByteArrayView name) const {
    for (const auto &pair : headers) {
      if (pair.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
  }
};

// Starts a request and gathers what arrives, so partial bodies before an error are kept too.
class Call {
 public:
  // The readyRead handler captures this, so a Call must stay where it was built. The reply is the
  // handler's context object, so deleting the reply also ends the connection.
  Call(QNetworkAccessManager &nam, const QByteArray &method, QNetworkRequest request, const QByteArray &body = {}) {
    m_reply = nam.sendCustomRequest(request, method, body);
    QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { m_result.body += m_reply->readAll(); });
  }
  // Deleting the reply here frees it at the end of the test's scope, before cleanup() drops the
  // manager. The QPointer becomes null if the manager has already deleted the reply, and deleting
  // null does nothing.
  ~Call() { delete m_reply; }

  QNetworkReply *reply() const { return m_reply; }

  // Turns the event loop until the reply finishes, while the readyRead handler gathers the body.
  // After a hang it only warns and still returns what arrived, so the caller's own comparisons
  // have to catch it.
  Result wait() {
    if (!QTest::qWaitFor([this] { return m_reply->isFinished(); }, kWaitMs)) qWarning("request did not finish");
    // Picks up bytes that no readyRead has handed over yet. A reply that was aborted may already
    // be closed, and reading a closed device only produces a Qt warning.
    if (m_reply->isOpen()) m_result.body += m_reply->readAll();
    m_result.error = m_reply->error();
    m_result.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_result.headers = m_reply->rawHeaderPairs();
    return m_result;
  }

 private:
  QPointer<QNetworkReply> m_reply;
  Result m_result;
};

// Blocks until the answer is complete, then deletes the reply as the local Call goes out of scope.
// The manager keeps the connection, so a later fetch() through the same manager can reuse it.
Result fetch(QNetworkAccessManager &nam, const QByteArray &method, const QUrl &url, const QByteArray &body = {},
             const QList<std::pair<QByteArray, QByteArray>> &headers = {}) {
  QNetworkRequest request(url);
  for (const auto &[name, value] : headers) request.setRawHeader(name, value);
  Call call(nam, method, request, body);
  return call.wait();
}

// True once `bytes` hold a final (non-1xx) response whose Content-Length body is complete.
bool holdsFinalResponse(const QByteArray &bytes) {
  qsizetype at = 0;
  for (;;) {
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n", at);
    if (headEnd < 0) return false;
    const QByteArray head = bytes.mid(at, headEnd - at);
    if (!head.startsWith("HTTP/1.1 1")) {
      // The leading line break ties the match to the start of a header line. The status line
      // always comes first, so even the first header has a break before it.
      static const QRegularExpression lengthRe(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
      const auto match = lengthRe.match(QString::fromLatin1(head));
      const qsizetype length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
      return bytes.size() >= headEnd + 4 + length;
    }
    at = headEnd + 4;
  }
}

// Lists the codes in order of arrival, such as 100 then 200 for an accepted Expect. It scans all
// the bytes, so a body containing a status line would add to the list.
QList<int> statusCodes(const QByteArray &bytes) {
  QList<int> codes;
  static const QRegularExpression statusRe(QStringLiteral("HTTP/1\\.1 (\\d{3}) "));
  for (const auto &match : statusRe.globalMatch(QString::fromLatin1(bytes))) codes.append(match.captured(1).toInt());
  return codes;
}

}  // namespace

// QtTest runs each private slot as a test, except init() and cleanup(), which wrap every test and
// every data row, and the _data slots, which fill the table for the test of the same name.
class FakeServiceTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_service = std::make_unique<FakeService>();
    m_nam = std::make_unique<QNetworkAccessManager>();
  }
  void cleanup() {
    // The client goes first, taking its replies and connections along while the server still
    // exists.
    m_nam.reset();
    m_service.reset();
  }

  void programmedRouteAnswersAndRecordsTheRequest() {
    QCOMPARE(m_service->url("/api/v1").toString(),
             QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_service->baseUrl().port()));
    m_service->on("POST", "/api/v1/items", FakeResponse::json(R"({"id":7,"name":"x"})", 201).withHeader("X-Trace", "abc"));

    const Result r = fetch(*m_nam, "POST", m_service->url("/api/v1/items?tag=a%20b&n=1"), R"({"title":"t"})",
                           {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}});
    QCOMPARE(r.error, QNetworkReply::NoError);
    QCOMPARE(r.status, 201);
    QCOMPARE(r.body, QByteArray(R"({"id":7,"name":"x"})"));
    QCOMPARE(r.header("X-Trace"), QByteArray("abc"));
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));

    QCOMPARE(m_service->requestCount(), 1);
    const FakeRequest req = m_service->lastRequest();
    QVERIFY(req.matched);
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.path, QStringLiteral("/api/v1/items"));
    // The query is recorded still encoded and is decoded on reading, so a%20b comes back with a
    // space.
    QCOMPARE(req.query.queryItemValue("tag", QUrl::FullyDecoded), QStringLiteral("a b"));
    QCOMPARE(req.query.queryItemValue("n"), QStringLiteral("1"));
    QCOMPARE(req.header("authorization"), QByteArray("Bearer tok"));
    QVERIFY(req.hasHeader("CONTENT-TYPE"));
    QVERIFY(!req.hasHeader("X-Absent"));
    QCOMPARE(req.body, QByteArray(R"({"title":"t"})"));

    m_service->clearRequests();
    QCOMPARE(m_service->requestCount(), 0);
  }

  void unmatchedRequestGets404AndIsRecorded() {
    m_service->on("GET", "/known", FakeResponse::text("ok"));
    // An encoded slash must reach the server as sent, so tests can check segment encoding.
    const Result r = fetch(*m_nam, "GET", m_service->url("/titles/a%2Fb"));
    QCOMPARE(r.error, QNetworkReply::ContentNotFoundError);
    QCOMPARE(r.status, 404);
    QVERIFY(r.header("Content-Type").startsWith("application/json"));
    // If the path were decoded, a%2Fb would become a/b and look like two segments.
    QVERIFY(r.body.contains(R"("path":"/titles/a%2Fb")"));

    QCOMPARE(m_service->requestCount(), 1);
    QCOMPARE(m_service->lastRequest().path, QStringLiteral("/titles/a%2Fb"));
    QVERIFY(!m_service->lastRequest().matched);
  }

  // Shows that one-shot routes are used up in the order they were added, ahead of standing ones,
  // and that among standing routes the newest match wins, however specific the others are. A route
  // that does not match falls through to older ones.
  void routesFollowThePrecedenceRule() {
    const auto body = [this](const QString &path, const QByteArray &method = "GET") {
      return fetch(*m_nam, method, m_service->url(path)).body;
    };
    m_service->on("GET", "/r", FakeResponse::text("first"));
    m_service->on("GET", "/r", FakeResponse::text("standing"));
    m_service->once("GET", "/r", FakeResponse::text("once-1"));
    m_service->once("GET", "/r", FakeResponse::text("once-2"));
    QCOMPARE(body("/r"), QByteArray("once-1"));
    QCOMPARE(body("/r"), QByteArray("once-2"));
    QCOMPARE(body("/r"), QByteArray("standing"));
    QCOMPARE(body("/r"), QByteArray("standing"));
    // The method is part of the match, so a path known only for GET has no route for DELETE.
    QVERIFY(body("/r", "DELETE").contains("no route"));

    m_service->onPrefix("GET", "/p/", FakeResponse::text("prefix"));
    m_service->on("GET", "/p/x", FakeResponse::text("exact"));
    QCOMPARE(body("/p/x"), QByteArray("exact"));
    QCOMPARE(body("/p/y"), QByteArray("prefix"));
    // An empty method matches any method. This prefix is newer than the exact /p/x route, so it
    // now answers that path too.
    m_service->onPrefix("", "/p/", [](const FakeRequest &req) { return FakeResponse::text("any " + req.method); });
    QCOMPARE(body("/p/x"), QByteArray("any GET"));
    QCOMPARE(body("/p/x", "PUT"), QByteArray("any PUT"));

    m_service->onRequest([](const FakeRequest &req) { return req.query.hasQueryItem("echo"); },
                         [](const FakeRequest &req) { return FakeResponse::text(req.query.queryItemValue("echo")); });
    QCOMPARE(body("/anything?echo=hi"), QByteArray("hi"));
    QCOMPARE(body("/p/x?other=1"), QByteArray("any GET"));

    m_service->clearRoutes();
    QVERIFY(body("/p/x").contains("no route"));
    // Counts every body() call above: five on /r, four on /p/, two around the predicate and one
    // after clearRoutes(). Clearing routes therefore leaves the request log alone, and unmatched
    // requests are in it.
    QCOMPARE(m_service->requestCount(), 12);
  }

  void delayedAnswerArrivesAfterAFasterOne() {
    m_service->on("GET", "/slow", FakeResponse::text("slow").withDelay(400));
    m_service->on("GET", "/fast", FakeResponse::text("fast"));
    QList<QByteArray> finished;
    Call slow(*m_nam, "GET", QNetworkRequest(m_service->url("/slow")));
    QVERIFY(m_service->waitForRequests(1, kWaitMs));  // the slow request is in before the fast one is sent
    Call fast(*m_nam, "GET", QNetworkRequest(m_service->url("/fast")));
    // No event loop runs between sending the fast request and connecting here, and the slow answer
    // is still held back, so neither finished signal can be missed.
    for (Call *call : {&slow, &fast}) {
      QObject::connect(call->reply(), &QNetworkReply::finished, call->reply(),
                       [&finished, call] { finished.append(call->reply()->url().path().toUtf8()); });
    }
    // Waiting for the slow reply turns the loop for both, so the fast one finishes during this
    // call and its own wait() returns at once.
    QCOMPARE(slow.wait().body, QByteArray("slow"));
    QCOMPARE(fast.wait().body, QByteArray("fast"));
    QCOMPARE(finished, (QList<QByteArray>{"/fast", "/slow"}));
  }

  void chunkedBodyArrivesWholeWithoutContentLength() {
    // A chunk over 64 KiB needs a multi-digit hex size.
    const QList<QByteArray> chunks{R"({"items":[)", QByteArray(70000, 'x'), R"(1,2]})"};
    m_service->on("GET", "/stream", FakeResponse::json({}).withChunks(chunks, 20));
    const Result r = fetch(*m_nam, "GET", m_service->url("/stream"));
    QCOMPARE(r.error, QNetworkReply::NoError);
    QCOMPARE(r.body, chunks.join());
    QCOMPARE(r.header("Transfer-Encoding"), QByteArray("chunked"));
    QVERIFY(!r.hasHeader("Content-Length"));
  }

  void pacedBodyKeepsItsContentLength() {
    m_service->on("GET", "/file", FakeResponse::empty(200).withParts({"abc", "def", "g"}, 30));
    const Result r = fetch(*m_nam, "GET", m_service->url("/file"));
    QCOMPARE(r.error, QNetworkReply::NoError);
    QCOMPARE(r.body, QByteArray("abcdefg"));
    // The length is the sum of the parts, 3 + 3 + 1, and has to be known before the first part
    // goes out.
    QCOMPARE(r.header("Content-Length"), QByteArray("7"));
  }

  void droppedConnectionGivesAnErrorWithPartialData_data() {
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<QByteArray>("received");
    // The two letters show where the cut falls: the first 600 bytes are all 'a', so a single 'b'
    // in the result means too much was sent.
    const QByteArray body = QByteArray(600, 'a') + QByteArray(400, 'b');
    const FakeResponse base = FakeResponse::empty(200).withHeader("Content-Type", "application/octet-stream");
    QTest::newRow("content-length") << FakeResponse(base).withParts({body}, 0).droppingAfter(600) << body.left(600);
    // Everything received here is a whole chunk, so only the missing zero-size chunk tells the
    // client that the body was cut short.
    QTest::newRow("chunked, drop at a chunk boundary")
        << base.withChunks({body.left(600), body.mid(600)}, 0).droppingAfter(600) << body.left(600);
  }
  void droppedConnectionGivesAnErrorWithPartialData() {
    QFETCH(FakeResponse, response);
    QFETCH(QByteArray, received);
    m_service->on("GET", "/download", response);
    const Result r = fetch(*m_nam, "GET", m_service->url("/download"));
    QCOMPARE(r.error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(r.body, received);
  }

  void silentRouteHoldsTheConnectionUntilTheClientGivesUp() {
    m_service->on("GET", "/hang", FakeResponse::silence());
    QNetworkRequest request(m_service->url("/hang"));
    request.setTransferTimeout(300);
    Call call(*m_nam, "GET", request);
    QVERIFY(m_service->waitForRequests(1, kWaitMs));
    QCOMPARE(m_service->openConnectionCount(), 1);
    const Result r = call.wait();
    QCOMPARE(r.error, QNetworkReply::OperationCanceledError);  // what Qt 6.4 reports for a transfer timeout
    QCOMPARE(r.status, 0);
    // The server learns of the client's hang-up through its own socket events, which come after
    // the client's error, so the count is polled instead of compared at once.
    QVERIFY(QTest::qWaitFor([this] { return m_service->openConnectionCount() == 0; }, kWaitMs));
  }

  void keepAliveCarriesSequentialRequestsOnOneConnection() {
    m_service->on("POST", "/a", [](const FakeRequest &req) { return FakeResponse::text("got " + req.body); });
    m_service->on("GET", "/b", FakeResponse::json(R"({"b":true})"));
    QCOMPARE(fetch(*m_nam, "POST", m_service->url("/a"), "payload").body, QByteArray("got payload"));
    QCOMPARE(fetch(*m_nam, "GET", m_service->url("/b")).body, QByteArray(R"({"b":true})"));
    QCOMPARE(fetch(*m_nam, "GET", m_service->url("/b")).status, 200);
    const auto requests = m_service->requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[1].connectionId, requests[0].connectionId);
    QCOMPARE(requests[2].connectionId, requests[0].connectionId);
    // The first request on this connection carried "payload". An empty body here shows that none
    // of it leaked into the next request.
    QCOMPARE(requests[1].body, QByteArray());
  }

  // Byte-level requests QNetworkAccessManager never sends, but other clients and tests may.
  void rawRequestsAreParsedOrRejected_data() {
    QTest::addColumn<QList<QByteArray>>("writes");  // written with a pause between, to land in separate reads
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QByteArray>("echoed");  // body of the final answer: the body the server received
    QTest::addColumn<int>("recorded");

    // The cuts fall inside the HTTP version, between a CR and its LF, inside a header name and
    // inside the body, so the parser must keep its state across reads at each of those points.
    QTest::newRow("split across reads")
        << QList<QByteArray>{"GET /e?x=1 HT", "TP/1.1\r\nHost: h\r", "\nContent-Len", "gth: 5\r\nConnection: close\r\n\r\nhel",
                             "lo"}
        << QList<int>{200} << QByteArray("hello") << 1;
    // The chunks of 5 and 6 bytes join to "hello world". The extension after the size and the
    // trailer line must be skipped without ending up in the body.
    QTest::newRow("chunked request body with extension and trailer")
        << QList<QByteArray>{"POST /e HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5;ext=1\r\nhel",
                             "lo\r\n6\r", "\n world\r\n0\r\nX-Check: 1\r\n", "\r\n"}
        << QList<int>{200} << QByteArray("hello world") << 1;
    QTest::newRow("expect 100-continue")
        << QList<QByteArray>{"PUT /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\nConnection: close\r\n\r\n",
                             "data"}
        << QList<int>{100, 200} << QByteArray("data") << 1;
    QTest::newRow("head over the cap")
        << QList<QByteArray>{"GET /e HTTP/1.1\r\nX-Big: " + QByteArray(FakeService::kMaxHeaderBytes, 'h') + "\r\n\r\n"}
        << QList<int>{431} << QByteArray() << 0;
    // Only three body bytes are sent, so the 413 has to come from the declared length and not from
    // counting what arrives.
    QTest::newRow("body over the cap")
        << QList<QByteArray>{"POST /e HTTP/1.1\r\nContent-Length: " + QByteArray::number(FakeService::kMaxBodyBytes + 1) +
                             "\r\n\r\nabc"}
        << QList<int>{413} << QByteArray() << 0;
    QTest::newRow("malformed request line") << QList<QByteArray>{"GET /e\r\n\r\n"} << QList<int>{400} << QByteArray() << 0;
    QTest::newRow("conflicting content lengths")
        << QList<QByteArray>{"POST /e HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd"} << QList<int>{400}
        << QByteArray() << 0;
    QTest::newRow("bad chunk size")
        << QList<QByteArray>{"POST /e HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"} << QList<int>{400}
        << QByteArray() << 0;
  }
  void rawRequestsAreParsedOrRejected() {
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<int>, statuses);
    QFETCH(QByteArray, echoed);
    QFETCH(int, recorded);
    m_service->onPrefix("", "/e", [](const FakeRequest &req) { return FakeResponse::text(QString::fromUtf8(req.body)); });

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service->baseUrl().port());
    QVERIFY(socket.waitForConnected(kWaitMs));
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    for (const QByteArray &bytes : writes) {
      socket.write(bytes);
      // Turning the event loop lets the socket send its buffer before the next write. Without the
      // pause the pieces could merge into one read and the split cases would test nothing.
      QTest::qWait(20);
    }
    QVERIFY2(QTest::qWaitFor([&] { return holdsFinalResponse(received); }, kWaitMs), received.left(200).constData());
    QCOMPARE(statusCodes(received), statuses);
    // Ending with the blank line plus the echo proves the body holds exactly these bytes, with
    // nothing before or after. Rejected rows leave the echo empty, since their error body is not
    // compared.
    if (!echoed.isEmpty()) QVERIFY(received.endsWith("\r\n\r\n" + echoed));
    QCOMPARE(m_service->requestCount(), recorded);
    // Every case here ends its connection: either the client asked to, or the request was rejected.
    QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
  }

  // Answers count once written whole; a held one never does, so waiting for it times out.
  void answersAreCountedWhenWritten() {
    m_service->on("GET", "/slow", FakeResponse::json("{}").withDelay(150));
    m_service->on("GET", "/held", FakeResponse::silence());
    QNetworkReply *slow = m_nam->get(QNetworkRequest(m_service->url("/slow")));
    QNetworkReply *held = m_nam->get(QNetworkRequest(m_service->url("/held")));
    QVERIFY(m_service->waitForRequests(2));
    QCOMPARE(m_service->answerCount(), 0);
    QVERIFY(m_service->waitForAnswers(1));
    // The answer counts once the server has written it, which can be before the client has read
    // it, so the loop gets a chance to run before the reply is checked.
    FakeService::settle();
    QVERIFY(slow->isFinished());
    QVERIFY(!m_service->waitForAnswers(2, 200));
    QVERIFY(!held->isFinished());
    // A failed check above returns early and skips these deletes. The replies are then freed with
    // the manager that owns them, in cleanup().
    delete slow;
    delete held;
  }

  // A task that does not finish fails the test at await()'s deadline, naming where it was awaited.
  void awaitGivesUpAtItsDeadline() {
    auto never = []() -> QCoro::Task<int> {
      // One hour is far beyond the 100 ms deadline, so await() can only leave by throwing.
      co_await QCoro::sleepFor(std::chrono::hours(1));
      co_return 1;
    };
    try {
      lumora::test::await(never(), 100);
      QFAIL("await returned");
    } catch (const lumora::test::AwaitTimeout &e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("fake_service_test.cpp")), e.what());
    }
    // This coroutine never suspends, so it covers a task that is already done when await()
    // receives it.
    QCOMPARE(lumora::test::await([]() -> QCoro::Task<int> { co_return 7; }(), 100), 7);
  }

  void destroyingTheServiceEndsPendingAnswers() {
    m_service->on("GET", "/late", FakeResponse::text("late").withDelay(200));
    m_service->on("GET", "/hang", FakeResponse::silence());
    Call late(*m_nam, "GET", QNetworkRequest(m_service->url("/late")));
    Call hang(*m_nam, "GET", QNetworkRequest(m_service->url("/hang")));
    // Both requests must have reached the server before it is destroyed, or there would be no
    // pending answers to end.
    QVERIFY(m_service->waitForRequests(2, kWaitMs));
    m_service.reset();
    // The client may retry a request whose connection closed before any answer, so the retry's refusal is fine too.
    for (Call *call : {&late, &hang}) {
      const Result r = call->wait();
      QVERIFY2(r.error == QNetworkReply::RemoteHostClosedError || r.error == QNetworkReply::ConnectionRefusedError,
               qPrintable(QString::number(r.error)));
      QCOMPARE(r.body, QByteArray());
    }
    QTest::qWait(300);  // past the cancelled delay: its timer must not fire into the destroyed server
  }

 private:
  std::unique_ptr<FakeService> m_service;
  // Declared after the service so that it is destroyed first, the same order cleanup() uses.
  std::unique_ptr<QNetworkAccessManager> m_nam;
};

// Supplies a main() with a QCoreApplication, which gives the event loop the network classes need
// without requiring a display.
QTEST_GUILESS_MAIN(FakeServiceTest)
#include "fake_service_test.moc"
