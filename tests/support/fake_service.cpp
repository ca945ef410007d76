/*
 * Runs a small scripted HTTP/1.x server on the loopback interface, so that tests can use real
 * sockets and choose what comes back, including delayed, chunked, cut-off or missing answers. A
 * Connection for each accepted socket parses bytes into a FakeRequest and passes it to
 * FakeService::answer(), which picks a route, records the request and returns the FakeResponse
 * that the Connection writes out. The work is driven by the event loop: m_state decides whether
 * incoming bytes are parsed, kept or dropped, and one request is answered before the next is
 * parsed. Counters and signals raised on the way let the waitFor methods spin a nested loop until
 * a total is reached. Routes have to be registered before the request that needs them arrives.
 */
#include "fake_service.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cctype>

namespace lumora::test {

namespace {

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    // A placeholder phrase keeps the status line well formed for codes a test makes up.
    default: return "Status";
  }
}

bool hasHeaderIn(const HeaderList &headers, QByteArrayView name) {
  for (const auto &[key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Comma-separated tokens of every header with this name, trimmed and lower-cased.
QList<QByteArray> headerTokens(const HeaderList &headers, QByteArrayView name) {
  // Repeated headers and comma lists come out alike: "a, B" plus a second header "c" gives a, b,
  // c. A header with an empty value still yields one empty token, which the Content-Length check
  // relies on to refuse it.
  QList<QByteArray> tokens;
  for (const auto &[key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) != 0) continue;
    for (const QByteArray &token : value.split(',')) tokens.append(token.trimmed().toLower());
  }
  return tokens;
}

QByteArray jsonString(const QByteArray &text) {
  QByteArray out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0');
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Statuses whose answers end with the head. sendHead() gives them neither a body nor a framing
// header of its own.
bool noBodyStatus(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

}  // namespace

// ---- FakeRequest / FakeResponse ----

QByteArray FakeRequest::header(QByteArrayView name) const {
  // The first match wins when a header is repeated. A missing header and an empty one both return
  // an empty value; hasHeader() tells them apart.
  for (const auto &[key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

bool FakeRequest::hasHeader(QByteArrayView name) const { return hasHeaderIn(headers, name); }

FakeResponse FakeResponse::json(const QByteArray &jsonText, int status) {
  FakeResponse r;
  r.status = status;
  r.body = jsonText;
  r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  return r;
}

FakeResponse FakeResponse::text(const QString &text, int status) {
  FakeResponse r;
  r.status = status;
  r.body = text.toUtf8();
  r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/plain; charset=utf-8"));
  return r;
}

FakeResponse FakeResponse::empty(int status) {
  FakeResponse r;
  r.status = status;
  return r;
}

// The request is still matched and recorded, but the connection then stays in Held until the
// client hangs up or the service is destroyed.
FakeResponse FakeResponse::silence() {
  FakeResponse r;
  r.neverAnswer = true;
  return r;
}

// Like the other modifiers, this changes a copy, so one base response can be reused in several
// routes. The header is appended, not replaced: adding Content-Type to a json() response sends two
// of them.
FakeResponse FakeResponse::withHeader(const QByteArray &name, const QByteArray &value) const {
  FakeResponse r = *this;
  r.headers.append(std::pair(name, value));
  return r;
}

FakeResponse FakeResponse::withDelay(int ms) const {
  FakeResponse r = *this;
  r.delayMs = ms;
  return r;
}

// Each non-empty element goes out as one HTTP chunk, with the delay between elements. An empty
// list leaves parts empty, and the writer then falls back to body, which is empty too.
FakeResponse FakeResponse::withChunks(const QList<QByteArray> &chunks, int delayBetweenMs) const {
  FakeResponse r = *this;
  r.parts = chunks;
  r.body = chunks.join();
  r.chunked = true;
  r.partDelayMs = delayBetweenMs;
  return r;
}

// Same pacing as withChunks(), but the pieces are plain slices of one body under a single
// Content-Length, so the client sees a body that arrives in bursts.
FakeResponse FakeResponse::withParts(const QList<QByteArray> &pieces, int delayBetweenMs) const {
  FakeResponse r = *this;
  r.parts = pieces;
  r.body = pieces.join();
  r.chunked = false;
  r.partDelayMs = delayBetweenMs;
  return r;
}

// The head still announces the full body, so the client can notice the cut. The limit counts body
// bytes without chunk framing; a negative value turns the cut off. A body that fits within the
// limit is sent whole and the connection is closed after it.
FakeResponse FakeResponse::droppingAfter(qsizetype bodyBytes) const {
  FakeResponse r = *this;
  r.dropAfterBytes = bodyBytes;
  return r;
}

// Keeps the body open after its real content by sending one-space chunks. For a response that has
// a body, finish() is not reached, so the answer counters do not rise.
FakeResponse FakeResponse::withDrip(int intervalMs) const {
  FakeResponse r = *this;
  r.chunked = true;
  r.dripMs = intervalMs;
  return r;
}

// Sends no framing header of its own and marks the end of the body by closing the connection,
// which sendHead() enforces by setting m_closeAfter.
FakeResponse FakeResponse::endingAtClose() const {
  FakeResponse r = *this;
  r.chunked = false;
  r.untilClose = true;
  return r;
}

// ---- Connection: parses requests off one socket and writes the answers ----

class FakeService::Connection : public QObject {
 public:
  Connection(FakeService *service, QTcpSocket *socket, int id)
      : QObject(service), m_service(service), m_socket(socket), m_id(id) {
    // The list and the QObject parent both refer to this connection; the destructor takes it off
    // the list, so m_connections holds no deleted entries.
    service->m_connections.append(this);
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
      // Set before the deferred deletion, because timers may still fire until then; sendHead(),
      // writePieces() and drip() do nothing unless the state is Answering.
      m_state = State::Closed;
      deleteLater();
    });
    // Data may already be waiting when the connection is handed over.
    if (socket->bytesAvailable() > 0) QTimer::singleShot(0, this, &Connection::onReadyRead);
  }

  ~Connection() override {
    // Abort without letting the socket's signals reach a half-destroyed connection or server.
    QObject::disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    m_service->m_connections.removeOne(this);
  }

  bool isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

 private:
  // Reading parses input. Answering and Held only collect it in m_buf, so a pipelined request
  // waits its turn. Draining discards input after a protocol error, Closing waits for written
  // bytes to leave, and Closed waits for deletion.
  enum class State { Reading, Answering, Held, Draining, Closing, Closed };
  static constexpr int kDrainMs = 500;
  // Where parse() resumes when more bytes arrive. It is back at Head whenever a request is
  // complete.
  enum class Phase { Head, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailers };
  enum class Step { NeedMore, Complete, Failed };

  void onReadyRead() {
    if (m_state == State::Draining) {
      m_socket->readAll();
      return;
    }
    m_buf += m_socket->readAll();
    if (m_state == State::Reading) process();
  }

  // An answer finished inside dispatch() has set the state back to Reading, so the loop goes
  // straight on to the next pipelined request. A delayed answer leaves it Answering and ends the
  // loop; finish() queues another pass later.
  void process() {
    while (m_state == State::Reading) {
      const Step step = parse();
      if (step != Step::Complete) break;
      dispatch();
    }
    // Compact once per pass rather than per consumed piece, so many small chunks stay linear.
    if (m_pos > 0) {
      m_buf.remove(0, m_pos);
      // m_scan is used for heads and can lag behind m_pos after a chunked body, hence the clamp:
      // m_scan 100 with m_pos 120 becomes 0, not -20.
      m_scan = std::max<qsizetype>(0, m_scan - m_pos);
      m_pos = 0;
    }
  }

  // Finds the next line ending at or after `from`; returns the index of '\n' or -1.
  qsizetype lineEnd(qsizetype from) const { return m_buf.indexOf('\n', from); }

  QByteArray lineAt(qsizetype from, qsizetype newline) const {
    // Both CRLF and a bare LF end a line; neither is part of the result.
    QByteArray line = m_buf.mid(from, newline - from);
    if (line.endsWith('\r')) line.chop(1);
    return line;
  }

  // Consumes as much of m_buf as it can, moving from phase to phase. NeedMore keeps the phase,
  // positions and partial m_req, so the next call continues where this one stopped.
  Step parse() {
    for (;;) {
      switch (m_phase) {
        case Phase::Head: {
          // Tolerate blank lines before a request line, as the HTTP grammar asks.
          m_scan = std::max(m_scan, m_pos);
          while (m_scan == m_pos && m_pos < m_buf.size() && (m_buf[m_pos] == '\r' || m_buf[m_pos] == '\n'))
            m_scan = ++m_pos;
          qsizetype headEnd = -1;
          // Looks for the empty line that ends the head. With "GET / HTTP/1.1\r\n\r\n" at index 0,
          // the first newline is at 15, so m_scan becomes 16; the next is at 17 with a CR at 16,
          // so headEnd is 18. An unfinished line leaves m_scan at its start, so a blank line split
          // across two reads is still recognised.
          for (qsizetype nl; (nl = lineEnd(m_scan)) >= 0;) {
            const bool blank = nl == m_scan || (nl == m_scan + 1 && m_buf[m_scan] == '\r');
            m_scan = nl + 1;
            if (blank) {
              headEnd = m_scan;
              break;
            }
          }
          // Measured for unfinished heads as well, so a client that never sends the blank line is
          // refused once it passes the limit.
          const qsizetype headBytes = (headEnd >= 0 ? headEnd : m_buf.size()) - m_pos;
          if (headBytes > kMaxHeaderBytes) return fail(431, "request head too large");
          if (headEnd < 0) return Step::NeedMore;
          if (!parseHead(m_buf.mid(m_pos, headEnd - m_pos))) return Step::Failed;
          m_pos = headEnd;
          m_scan = headEnd;
          // parseHead() chose the next phase; Head means that no body follows.
          if (m_phase == Phase::Head) return Step::Complete;
          continue;
        }
        case Phase::FixedBody:
        case Phase::ChunkData: {
          // Takes what has arrived, up to the end of this body or chunk. A 10-byte body that comes
          // as 4 and then 6 bytes leaves m_remaining at 6 after the first pass. Bytes beyond it
          // stay in m_buf for the next phase.
          const qsizetype n = std::min(m_remaining, m_buf.size() - m_pos);
          m_req.body.append(m_buf.constData() + m_pos, n);
          m_pos += n;
          m_remaining -= n;
          if (m_remaining > 0) return Step::NeedMore;
          if (m_phase == Phase::FixedBody) {
            m_phase = Phase::Head;
            return Step::Complete;
          }
          m_phase = Phase::ChunkEnd;
          continue;
        }
        case Phase::ChunkEnd: {
          if (m_pos >= m_buf.size()) return Step::NeedMore;
          if (m_buf[m_pos] == '\n') {
            m_pos += 1;
          } else if (m_buf[m_pos] == '\r') {
            // A lone CR may be half of a CRLF split between reads, so it is left unconsumed until
            // the next byte shows which it is.
            if (m_pos + 1 >= m_buf.size()) return Step::NeedMore;
            if (m_buf[m_pos + 1] != '\n') return fail(400, "chunk not followed by CRLF");
            m_pos += 2;
          } else {
            return fail(400, "chunk longer than its size");
          }
          m_phase = Phase::ChunkSize;
          continue;
        }
        case Phase::ChunkSize: {
          const qsizetype nl = lineEnd(m_pos);
          if (nl < 0) {
            if (m_buf.size() - m_pos > 1024) return fail(400, "chunk size line too long");
            return Step::NeedMore;
          }
          QByteArray line = lineAt(m_pos, nl);
          // Chunk extensions are ignored: "1a;x=y" is read as 1a, a chunk of 26 bytes.
          if (const qsizetype semi = line.indexOf(';'); semi >= 0) line.truncate(semi);
          line = line.trimmed();
          // At most 15 hex digits are 60 bits, which fit a signed 64-bit value. Checking the
          // digits by hand also refuses signs and a 0x prefix.
          bool ok = !line.isEmpty() && line.size() <= 15;
          for (char c : line) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
          const qsizetype size = ok ? line.toLongLong(&ok, 16) : -1;
          if (!ok) return fail(400, "bad chunk size");
          m_pos = nl + 1;
          if (size == 0) {
            m_phase = Phase::Trailers;
            m_trailerBytes = 0;
            continue;
          }
          // Checked against the announced size, before the chunk's data is copied into the
          // request.
          if (m_req.body.size() + size > kMaxBodyBytes) return fail(413, "request body too large");
          m_remaining = size;
          m_phase = Phase::ChunkData;
          continue;
        }
        case Phase::Trailers: {
          // Trailers are read and dropped: nothing the client sends needs them.
          const qsizetype nl = lineEnd(m_pos);
          if (nl < 0) {
            if (m_trailerBytes + (m_buf.size() - m_pos) > kMaxHeaderBytes) return fail(431, "trailers too large");
            return Step::NeedMore;
          }
          const bool blank = lineAt(m_pos, nl).isEmpty();
          // Each trailer line is consumed as it is read, so the running total is what holds the
          // whole section to the limit across several reads.
          m_trailerBytes += nl + 1 - m_pos;
          m_pos = nl + 1;
          if (m_trailerBytes > kMaxHeaderBytes) return fail(431, "trailers too large");
          if (blank) {
            m_phase = Phase::Head;
            return Step::Complete;
          }
          continue;
        }
      }
    }
  }

  // Reads the request line and headers; sets m_req, m_keepAlive and the body phase.
  bool parseHead(const QByteArray &head) {
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
      if (line.endsWith('\r')) line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return reject(400, "empty request");

    // Splitting on single spaces makes a doubled space produce an extra empty part, so such a
    // request line is refused.
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
      return reject(400, "malformed request line");
    const QByteArray &version = parts[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
      if (version.startsWith("HTTP/")) return reject(505, "unsupported HTTP version");
      return reject(400, "malformed request line");
    }
    for (char c : parts[0]) {
      if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127) return reject(400, "malformed method");
    }

    QByteArray target = parts[1];
    if (target.startsWith("http://") || target.startsWith("https://")) {
      const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
      target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    if (!target.startsWith('/')) return reject(400, "unsupported request target");
    if (const qsizetype hash = target.indexOf('#'); hash >= 0) target.truncate(hash);

    FakeRequest req;
    req.method = parts[0];
    const qsizetype question = target.indexOf('?');
    // The path is not percent-decoded: a request for "/a%20b" has to be matched by a route written
    // the same way.
    req.path = QString::fromUtf8(question < 0 ? target : target.left(question));
    if (question >= 0) req.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));

    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray &line = lines[i];
      if (line.startsWith(' ') || line.startsWith('\t')) return reject(400, "folded header");
      const qsizetype colon = line.indexOf(':');
      // Covers both a line without a colon and one with an empty name.
      if (colon <= 0) return reject(400, "malformed header");
      const QByteArray name = line.left(colon);
      // Refusing spaces also refuses "Name : value", where a blank stands before the colon.
      for (char c : name) {
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127)
          return reject(400, "malformed header name");
      }
      req.headers.append({name, line.mid(colon + 1).trimmed()});
    }

    const QList<QByteArray> connection = headerTokens(req.headers, "Connection");
    // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless asked to stay open.
    m_keepAlive = version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");

    bool expectsBody = false;
    if (req.hasHeader("Transfer-Encoding")) {
      // Transfer-Encoding overrides Content-Length; only chunked is understood.
      const QList<QByteArray> codings = headerTokens(req.headers, "Transfer-Encoding");
      // Codings listed before the final chunked are not undone: for "gzip, chunked" the recorded
      // body is still gzip data.
      if (codings.isEmpty() || codings.last() != "chunked") return reject(501, "unsupported transfer coding");
      m_phase = Phase::ChunkSize;
      expectsBody = true;
    } else if (req.hasHeader("Content-Length")) {
      qint64 length = -1;
      // Repeated lengths are accepted when they agree: "5, 5" gives 5, while "5, 6" is refused.
      // Eighteen decimal digits fit a signed 64-bit value, and -1 means no value has been read
      // yet.
      for (const QByteArray &token : headerTokens(req.headers, "Content-Length")) {
        bool ok = !token.isEmpty() && token.size() <= 18;
        for (char c : token) ok = ok && c >= '0' && c <= '9';
        const qint64 value = ok ? token.toLongLong(&ok) : -1;
        if (!ok || (length >= 0 && value != length)) return reject(400, "bad Content-Length");
        length = value;
      }
      if (length > kMaxBodyBytes) return reject(413, "request body too large");
      m_remaining = length;
      req.body.reserve(length);
      m_phase = length > 0 ? Phase::FixedBody : Phase::Head;
      expectsBody = length > 0;
    } else {
      m_phase = Phase::Head;
    }

    // Sent after the Content-Length check, so a body announced as too large gets 413 without being
    // invited first.
    if (expectsBody && headerTokens(req.headers, "Expect").contains("100-continue"))
      m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");

    m_req = std::move(req);
    return true;
  }

  // Gives fail() a bool result, so parseHead() can refuse and return in one statement.
  bool reject(int status, const QByteArray &message) {
    fail(status, message);
    return false;
  }

  // Answers a protocol error directly, without going through FakeService::answer(): the request is
  // not recorded, no signal is emitted and the answer counters stay as they are.
  Step fail(int status, const QByteArray &message) {
    const QByteArray body = "{\"error\":" + jsonString(message) + "}";
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
    // Closing with unread request bytes would reset the connection and could destroy the answer before the client
    // reads it, so keep reading (and dropping) until the client hangs up or a moment passes.
    m_state = State::Draining;
    // Marks the buffered input as consumed, so the compaction in process() drops it.
    m_pos = m_buf.size();
    QTimer::singleShot(kDrainMs, this, &Connection::close);
    return Step::Failed;
  }

  void close() {
    // Set before disconnecting, because the socket can emit disconnected at once when nothing is
    // left to write, and the Closed state set by that slot must not be overwritten.
    m_state = State::Closing;
    m_socket->disconnectFromHost();  // flushes what was written, then closes
  }

  void dispatch() {
    m_state = State::Answering;
    // Moved out, so m_req is free to take the next request while this one is being answered.
    FakeRequest req = std::move(m_req);
    m_req = {};
    req.connectionId = m_id;
    m_answerPath = req.path;
    m_headOnly = req.method == "HEAD";
    m_closeAfter = !m_keepAlive;
    QPointer<Connection> self(this);
    FakeResponse response = m_service->answer(req);
    if (!self || m_state != State::Answering) return;  // the test tore things down from a responder or slot
    // Kept in a member because delayed heads, later pieces and drips read it from timers after
    // this call has returned.
    m_response = std::move(response);
    if (m_response.neverAnswer) {
      m_state = State::Held;
      return;
    }
    if (m_response.delayMs > 0)
      QTimer::singleShot(m_response.delayMs, this, &Connection::sendHead);
    else
      sendHead();
  }

  void sendHead() {
    if (m_state != State::Answering) return;
    const FakeResponse &r = m_response;
    // A response without parts becomes a list of one piece, so writePieces() has a single path for
    // both.
    m_pieces = r.parts.isEmpty() ? QList<QByteArray>{r.body} : r.parts;
    m_nextPiece = 0;
    m_sentBody = 0;
    qsizetype total = 0;
    for (const QByteArray &piece : m_pieces) total += piece.size();

    // For HEAD, hasBody stays true, so the head carries the same framing header as the full
    // answer; only the body is left out below.
    const bool hasBody = !noBodyStatus(r.status);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    for (const auto &[name, value] : r.headers) head += name + ": " + value + "\r\n";
    // Framing headers a test wrote itself win, so it can send deliberately wrong ones.
    if (r.untilClose) m_closeAfter = true;
    if (hasBody && !r.untilClose && !hasHeaderIn(r.headers, "Content-Length")
        && !hasHeaderIn(r.headers, "Transfer-Encoding")) {
      head += r.chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                        : "Content-Length: " + QByteArray::number(total) + "\r\n";
    }
    if (m_closeAfter && !hasHeaderIn(r.headers, "Connection")) head += "Connection: close\r\n";
    head += "\r\n";
    m_socket->write(head);

    if (!hasBody || m_headOnly) {
      finish();
      return;
    }
    writePieces();
  }

  // Can run several times for one answer: m_nextPiece and m_sentBody carry the progress from one
  // timer to the next.
  void writePieces() {
    if (m_state != State::Answering) return;
    const FakeResponse &r = m_response;
    while (m_nextPiece < m_pieces.size()) {
      const QByteArray &piece = m_pieces[m_nextPiece++];
      // Cuts inside the piece that would pass the limit. With pieces "abcd" and "efgh" and a limit
      // of 6, the first goes out whole, then 4 + 4 exceeds 6 and just "ef" follows. In chunked
      // mode the size line still says 4, so the client sees a broken chunk. This path skips
      // finish(), so the answer is not counted.
      if (r.dropAfterBytes >= 0 && m_sentBody + piece.size() > r.dropAfterBytes) {
        const QByteArray part = piece.left(std::max<qsizetype>(0, r.dropAfterBytes - m_sentBody));
        if (r.chunked) m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n");
        m_socket->write(part);
        close();
        return;
      }
      if (r.chunked) {
        // An empty chunk would end the body early.
        if (!piece.isEmpty()) m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
      } else {
        m_socket->write(piece);
      }
      m_sentBody += piece.size();
      if (r.partDelayMs > 0 && m_nextPiece < m_pieces.size()) {
        QTimer::singleShot(r.partDelayMs, this, &Connection::writePieces);
        return;
      }
    }
    // Comes before the closing chunk, since nothing may be added to the body after it.
    if (r.dripMs > 0) {
      QTimer::singleShot(r.dripMs, this, &Connection::drip);
      return;
    }
    if (r.chunked) m_socket->write("0\r\n\r\n");
    if (r.dropAfterBytes >= 0) {
      close();
      return;
    }
    finish();
  }

  // Stops only when the client hangs up (the connection is then destroyed, and its timers with it).
  void drip() {
    if (m_state != State::Answering) return;
    // One chunk holding a single space, which JSON parsers skip as whitespace.
    m_socket->write("1\r\n \r\n");
    QTimer::singleShot(m_response.dripMs, this, &Connection::drip);
  }

  void finish() {
    m_socket->flush();
    // Raised before the signal, so a wait woken by it already sees the new totals.
    ++m_service->m_answers;
    ++m_service->m_answersByPath[m_answerPath];
    QPointer<Connection> self(this);
    emit m_service->answerWritten();
    if (!self) return;  // a slot tore the service down
    m_response = {};
    m_pieces.clear();
    if (m_closeAfter) {
      close();
      return;
    }
    m_state = State::Reading;
    // Queued, so a client that already sent its next request is not answered from inside this call chain.
    QTimer::singleShot(0, this, [this] {
      // Needed when the answer ended in a timer, with no process() loop around it to pick up
      // buffered input. The state is checked again because another request may have been taken up
      // in the meantime.
      if (m_state == State::Reading) process();
    });
  }

  FakeService *m_service;
  QTcpSocket *m_socket;
  const int m_id;
  State m_state = State::Reading;

  // Request parsing.
  QByteArray m_buf;
  qsizetype m_pos = 0;   // start of unparsed data in m_buf
  qsizetype m_scan = 0;  // where the search for the end of the head resumes
  Phase m_phase = Phase::Head;
  // Bytes still to come of the fixed body or of the current chunk.
  qsizetype m_remaining = 0;
  qsizetype m_trailerBytes = 0;
  FakeRequest m_req;
  QString m_answerPath;  // of the answer being written
  // What the latest head asked for. dispatch() copies its opposite into m_closeAfter, which the
  // response can still turn on.
  bool m_keepAlive = true;

  // Response writing.
  FakeResponse m_response;
  QList<QByteArray> m_pieces;
  qsizetype m_nextPiece = 0;
  qsizetype m_sentBody = 0;
  bool m_closeAfter = false;
  bool m_headOnly = false;
};

// ---- FakeService ----

FakeService::FakeService(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
  connect(m_server, &QTcpServer::newConnection, this, &FakeService::onNewConnection);
  // Port 0 lets the system pick a free port, so several services can run side by side; baseUrl()
  // reports the one chosen.
  if (!m_server->listen(QHostAddress::LocalHost, 0))
    qFatal("FakeService: cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
}

FakeService::~FakeService() {
  // Stops new connections from arriving while the existing ones are deleted. The loop below ends
  // because each destructor removes its own entry.
  m_server->close();
  // Delete connections now, while the routes and records they refer to still exist.
  while (!m_connections.isEmpty()) delete m_connections.first();
}

QUrl FakeService::baseUrl() const {
  QUrl u;
  u.setScheme(QStringLiteral("http"));
  u.setHost(QStringLiteral("127.0.0.1"));
  u.setPort(m_server->serverPort());
  return u;
}

QUrl FakeService::url(const QString &path) const { return baseUrl().resolved(QUrl(path)); }

void FakeService::addRoute(Route route) { m_routes.append(std::move(route)); }

namespace {
// Wraps a copy of a canned response as a responder, so that fixed and computed answers share one
// route type.
Responder fixed(const FakeResponse &response) {
  return [response](const FakeRequest &) { return response; };
}
}  // namespace

void FakeService::on(const QByteArray &method, const QString &path, const FakeResponse &response) {
  on(method, path, fixed(response));
}

// For standing routes the newest match wins, so registering the same path again overrides the
// earlier answer without removing it.
void FakeService::on(const QByteArray &method, const QString &path, Responder responder) {
  addRoute({method, path, Route::Kind::Exact, {}, std::move(responder), false});
}

void FakeService::once(const QByteArray &method, const QString &path, const FakeResponse &response) {
  once(method, path, fixed(response));
}

// One-shot routes are tried before standing ones, oldest first, and removed when used. Registering
// 503 and then 200 here gives a failure followed by a success.
void FakeService::once(const QByteArray &method, const QString &path, Responder responder) {
  addRoute({method, path, Route::Kind::Exact, {}, std::move(responder), true});
}

void FakeService::onPrefix(const QByteArray &method, const QString &prefix, const FakeResponse &response) {
  onPrefix(method, prefix, fixed(response));
}

// A plain string comparison, so "/v1" also matches "/v1beta". The length of the prefix gives no
// priority: a prefix added after an exact route hides it where both match.
void FakeService::onPrefix(const QByteArray &method, const QString &prefix, Responder responder) {
  addRoute({method, prefix, Route::Kind::Prefix, {}, std::move(responder), false});
}

void FakeService::onRequest(RequestPredicate predicate, Responder responder) {
  // The empty method matches every method, leaving the whole decision to the predicate.
  addRoute({{}, {}, Route::Kind::Predicate, std::move(predicate), std::move(responder), false});
}

// Leaves recorded requests and answer counts untouched.
void FakeService::clearRoutes() { m_routes.clear(); }

FakeRequest FakeService::lastRequest() const { return m_requests.isEmpty() ? FakeRequest{} : m_requests.last(); }

namespace {
// Spins the event loop, woken by `signal` or the deadline, until `done` holds; false at the deadline.
template <typename Signal, typename Done>
bool spinUntil(FakeService *service, Signal signal, Done done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // Recomputed on each turn, so unrelated signals do not extend the wait: with a limit of 1000
    // ms and a wake-up at 400, the next turn gets 600.
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) return false;
    QEventLoop loop;
    QObject::connect(service, signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}
}  // namespace

// The count is a total, not the number of new requests since the call. A request counts once it is
// recorded, so a delayed or silent answer may still be outstanding.
bool FakeService::waitForRequests(int count, int timeoutMs) {
  return spinUntil(this, &FakeService::requestReceived, [&] { return requestCount() >= count; }, timeoutMs);
}

bool FakeService::waitForAnswers(int count, int timeoutMs) {
  return spinUntil(this, &FakeService::answerWritten, [&] { return m_answers >= count; }, timeoutMs);
}

bool FakeService::waitForAnswersTo(const QString &path, int count, int timeoutMs) {
  return spinUntil(this, &FakeService::answerWritten, [&] { return answersTo(path) >= count; }, timeoutMs);
}

void FakeService::settle() {
  // The client reads on its own thread (QNetworkAccessManager's) and posts what it read back here: a short turn of
  // the event loop lets that arrive and be handled. Short: it follows an answer already written, never stands in
  // for waiting on one.
  QEventLoop loop;
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  // Carries out deleteLater() calls that the nested loop may have left pending, such as those of
  // connections whose client hung up.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int FakeService::openConnectionCount() const {
  int open = 0;
  // The list can still hold connections that are closing or waiting for deletion, so the socket's
  // state decides.
  for (const Connection *c : m_connections) open += c->isOpen() ? 1 : 0;
  return open;
}

// Drains the whole queue, since several clients may be pending for one signal. Each Connection
// adds itself to the service and is owned by it, so the pointer need not be kept here.
void FakeService::onNewConnection() {
  while (QTcpSocket *socket = m_server->nextPendingConnection()) new Connection(this, socket, m_nextConnectionId++);
}

FakeResponse FakeService::answer(FakeRequest &request) {
  const auto matches = [&request](const Route &route) {
    if (!route.method.isEmpty() && route.method != request.method) return false;
    switch (route.kind) {
      case Route::Kind::Exact: return request.path == route.path;
      case Route::Kind::Prefix: return request.path.startsWith(route.path);
      case Route::Kind::Predicate: return route.predicate(request);
    }
    return false;
  };

  qsizetype chosen = -1;
  // One-shot routes first, in the order they were added, so they play back as a script.
  for (qsizetype i = 0; i < m_routes.size() && chosen < 0; ++i) {
    if (m_routes[i].once && matches(m_routes[i])) chosen = i;
  }
  // Then standing routes from the newest back, so a test can override a default set up earlier.
  for (qsizetype i = m_routes.size() - 1; i >= 0 && chosen < 0; --i) {
    if (!m_routes[i].once && matches(m_routes[i])) chosen = i;
  }

  // Copy the responder out: it may add or clear routes while it runs.
  Responder responder;
  if (chosen >= 0) {
    responder = m_routes[chosen].responder;
    // Removed before the responder runs, so a request that comes in while it spins the event loop
    // cannot use the same one-shot route again.
    if (m_routes[chosen].once) m_routes.removeAt(chosen);
  }
  request.matched = chosen >= 0;
  // Recorded before the responder runs, so the responder can already find this request in
  // lastRequest(), with matched set.
  m_requests.append(request);

  FakeResponse response;
  if (responder) {
    response = responder(request);
  } else {
    // Names the method and path, so a test that hits a missing route can see which one from the
    // body. A route registered with an empty responder ends here too, though its request is marked
    // as matched.
    response = FakeResponse::json("{\"error\":\"no route\",\"method\":" + jsonString(request.method) +
                                      ",\"path\":" + jsonString(request.path.toUtf8()) + "}",
                                  404);
  }
  emit requestReceived(request);  // last: a slot may destroy this service
  return response;
}

}  // namespace lumora::test
