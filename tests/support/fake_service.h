#pragma once

// A scriptable HTTP/1.1 server on 127.0.0.1 for integration tests. It runs on the test's own event loop, beside the
// client under test, so everything in it is asynchronous: answers are paced with timers, never with sleeps.

#include <QHash>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <utility>

class QTcpServer;

namespace lumora::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as it arrived. `path` and `query` keep the percent-encoding the client sent, so tests can check how
// ids and slugs were encoded; use query.queryItemValue(key, QUrl::FullyDecoded) for the decoded value.
struct FakeRequest {
  QByteArray method;
  QString path;
  QUrlQuery query;
  HeaderList headers;  // in arrival order, names as sent
  QByteArray body;     // de-chunked when the client sent chunks
  int connectionId = 0;  // which TCP connection carried it: shows keep-alive reuse
  bool matched = false;  // false when the 404 fallback answered

  QByteArray header(QByteArrayView name) const;  // first value, name case-insensitive; empty when absent
  bool hasHeader(QByteArrayView name) const;
};

// One programmed answer. A value type: the with*() builders return a modified copy, so a base answer can be reused.
struct FakeResponse {
  int status = 200;
  HeaderList headers;
  QByteArray body;
  // Body pieces, written in order with partDelayMs between them. Empty means one piece, the whole body.
  QList<QByteArray> parts;
  bool chunked = false;  // Transfer-Encoding: chunked, one chunk per non-empty piece, no Content-Length
  int delayMs = 0;       // before the status line
  int partDelayMs = 0;
  // When >= 0: announce the whole body's Content-Length, send only this many body bytes, then close.
  qsizetype dropAfterBytes = -1;
  bool neverAnswer = false;  // keep the connection open and silent
  // No Content-Length and no chunking: the body ends where the server closes the connection (HTTP/1.0 framing).
  bool untilClose = false;
  // When > 0: after the body, one more byte (a blank, valid JSON padding) every dripMs, for ever (chunked framing).
  int dripMs = 0;

  static FakeResponse json(const QByteArray &jsonText, int status = 200);
  static FakeResponse text(const QString &text, int status = 200);
  static FakeResponse empty(int status = 200);  // no body, no Content-Type
  static FakeResponse silence();               // never answers

  FakeResponse withHeader(const QByteArray &name, const QByteArray &value) const;
  FakeResponse withDelay(int ms) const;
  FakeResponse withChunks(const QList<QByteArray> &chunks, int delayBetweenMs = 0) const;  // chunked encoding
  FakeResponse withParts(const QList<QByteArray> &pieces, int delayBetweenMs) const;       // Content-Length, paced
  FakeResponse droppingAfter(qsizetype bodyBytes) const;
  FakeResponse withDrip(int intervalMs) const;  // chunked; the body never ends
  FakeResponse endingAtClose() const;           // no length: the close ends the body
};

using Responder = std::function<FakeResponse(const FakeRequest &)>;
using RequestPredicate = std::function<bool(const FakeRequest &)>;

// Routing rule, for every kind of route: among the routes that match a request, the oldest unused once-route answers
// (so once-routes queue up in the order added); when there is none, the most recently added standing route answers
// (so a later on() overrides an earlier one). A request nothing matches gets 404 with a small JSON body.
// An empty method matches any method. Paths compare as sent, percent-encoding included; prefixes are plain prefixes.
class FakeService : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;         // larger heads get 431
  static constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;    // larger bodies get 413

  explicit FakeService(QObject *parent = nullptr);
  ~FakeService() override;

  QUrl baseUrl() const;                  // http://127.0.0.1:PORT
  QUrl url(const QString &path) const;   // baseUrl() with this path (and query), e.g. url("/api/v1")

  void on(const QByteArray &method, const QString &path, const FakeResponse &response);
  void on(const QByteArray &method, const QString &path, Responder responder);
  void once(const QByteArray &method, const QString &path, const FakeResponse &response);
  void once(const QByteArray &method, const QString &path, Responder responder);
  void onPrefix(const QByteArray &method, const QString &prefix, const FakeResponse &response);
  void onPrefix(const QByteArray &method, const QString &prefix, Responder responder);
  void onRequest(RequestPredicate predicate, Responder responder);
  void clearRoutes();

  QList<FakeRequest> requests() const { return m_requests; }
  FakeRequest lastRequest() const;  // a default FakeRequest when none arrived
  int requestCount() const { return int(m_requests.size()); }
  void clearRequests() { m_requests.clear(); }
  // Spins the event loop until requestCount() >= count or the timeout passes; returns whether the count was reached.
  bool waitForRequests(int count, int timeoutMs = 5000);
  // Answers written whole to their sockets (a held or dropped answer never counts). Waiting for the n-th one, then
  // letting the client read it (settle()), proves "a late answer changed nothing" without sleeping for it.
  int answerCount() const { return m_answers; }
  bool waitForAnswers(int count, int timeoutMs = 5000);
  // The same, for the answers to one path only.
  int answersTo(const QString &path) const { return m_answersByPath.value(path); }
  bool waitForAnswersTo(const QString &path, int count, int timeoutMs = 5000);
  // A short turn of the event loop (50 ms) for the client to read and handle an answer already written.
  static void settle();

  int openConnectionCount() const;

 signals:
  void requestReceived(const lumora::test::FakeRequest &request);
  void answerWritten();

 private:
  class Connection;
  struct Route {
    QByteArray method;
    QString path;
    enum class Kind { Exact, Prefix, Predicate } kind = Kind::Exact;
    RequestPredicate predicate;
    Responder responder;
    bool once = false;
  };

  void addRoute(Route route);
  void onNewConnection();
  FakeResponse answer(FakeRequest &request);  // records the request, picks the route, calls the responder

  QTcpServer *m_server = nullptr;
  QList<Connection *> m_connections;  // owned as children; each removes itself when destroyed
  QList<Route> m_routes;  // in the order added
  QList<FakeRequest> m_requests;
  int m_answers = 0;
  QHash<QString, int> m_answersByPath;
  int m_nextConnectionId = 1;
};

}  // namespace lumora::test
