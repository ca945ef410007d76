/*
 * Stores published messages and streams them to listeners as server-sent events. publish() inserts
 * a message, raises m_last and wakes the streams; each stream keeps a cursor, the id of the last
 * message it sent, and reads whatever lies after it from the table. The condition variable
 * therefore only signals that there is news, and the messages themselves come from the database.
 * m_mutex guards m_last and m_stopping. A stream occupies its worker while it waits, which is why
 * places are limited and a departed listener is looked for each second.
 */
#include "push.h"

#include "database.h"
#include "http_util.h"
#include "secrets.h"

#include <QDateTime>

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include <chrono>
#include <memory>
#include <vector>

namespace demo {

namespace {

// The title and body limits count UTF-16 units, as QString::size() does, so a character outside
// the basic plane counts as two.
constexpr int kMaxTitle = 200;
constexpr int kMaxBody = 2000;
constexpr int kMaxDataValue = 500;
constexpr std::size_t kMaxDataKeys = 20;
// A stream sends a comment this often, so a listener can tell a quiet stream from a dead one.
constexpr auto kPingEvery = std::chrono::seconds(15);
// At most this many missed messages are replayed to a listener that comes back.
constexpr int kReplayLimit = 200;
// How soon a stream notices that its listener left and gives its place back.
constexpr auto kWatchEvery = std::chrono::seconds(1);
// What a refused listener is told to wait.
constexpr int kRetryAfterSeconds = 30;

// The connection's socket, found by its two ends: the HTTP library does not hand it to handlers. -1 when not found.
int connectionSocket(const httplib::Request &req)
{
    // The entries are links, and those of sockets point to names like "socket:[123]" that do not
    // exist as files; QDir lists such links only with the System filter.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : fds) {
        bool isNumber = false;
        const int fd = name.toInt(&isNumber);
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        // Descriptors that are not sockets fail getsockname() and listening sockets fail
        // getpeername(). Connections other than IPv4 are passed over, which leaves their callers
        // with -1.
        if (!isNumber || ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0 || peer.sin_family != AF_INET)
            continue;
        char address[INET_ADDRSTRLEN] = {};
        // The kernel gives ports in network byte order and the request holds them as plain
        // numbers, hence ntohs().
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port
            && ::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address) && req.remote_addr == address)
            return fd;
    }
    return -1;
}

// True once the other end closed the connection (a listener sends nothing after its request).
bool peerLeft(int fd)
{
    // Without a socket nothing can be observed here, so the listener counts as present and its
    // departure shows only when a write fails.
    if (fd < 0)
        return false;
    // A timeout of 0 makes this a glance, not a wait. A result of 0 (nothing to read) and a failed
    // poll both count as still connected.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR))
        return true;
    char byte;
    // Reading 0 bytes means that the other end closed in an orderly way. MSG_PEEK leaves real data
    // in place, and errors that only mean "not now" do not count as leaving.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

std::string streamName()
{
    Statement find("SELECT value FROM meta WHERE key = 'push_stream'");
    if (find.step())
        return find.text(0).toStdString();
    const QString name = QString::fromLatin1(randomBytes(6).toHex());
    // If another caller stored a name in the meantime, the insert is ignored, and the call below
    // reads the stored name instead of returning this one. Event ids depend on everyone using the
    // same name.
    Statement("INSERT OR IGNORE INTO meta (key, value) VALUES ('push_stream', ?)").bind(1, name).run();
    return streamName();
}

bool sameSecret(const std::string &given, const std::string &secret)
{
    // The lengths must match before the comparison, which reads as many bytes from both; its
    // duration does not depend on where they differ.
    return given.size() == secret.size() && CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

// "Bearer <secret>" with the scheme in any case.
std::string bearer(const httplib::Request &req)
{
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "bearer ";
    // A header no longer than the scheme and its space has no secret in it; this also keeps the
    // loop below within the text.
    if (header.size() <= scheme.size())
        return {};
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i])
            return {};
    return header.substr(scheme.size());
}

struct Event {
    std::int64_t seq;
    std::string json;
};

// Returns the oldest messages after seq, at most one batch. The caller moves its cursor and comes
// back for the rest: 250 missed messages go out as 200 and then 50.
std::vector<Event> eventsAfter(std::int64_t seq)
{
    Statement s("SELECT id, payload FROM push_messages WHERE id > ? ORDER BY id LIMIT ?");
    s.bind(1, seq).bind(2, kReplayLimit);
    std::vector<Event> events;
    while (s.step())
        events.push_back({s.integer(0), s.text(1).toStdString()});
    return events;
}

} // namespace

PushHub::PushHub(const QString &dataDir)
{
    Database::exec("CREATE TABLE IF NOT EXISTS push_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "payload TEXT NOT NULL, created_at INTEGER NOT NULL)");
    m_secret = ownerOnlySecret(dataDir + u'/' + QLatin1String(kSecretFile)).toStdString();
    m_stream = streamName();
    // After a restart this continues from the newest stored message. An empty table gives 0, which
    // lies below every id since AUTOINCREMENT starts at 1, and ids of deleted rows are not used
    // again.
    Statement last("SELECT COALESCE(MAX(id), 0) FROM push_messages");
    last.step();
    m_last = last.integer(0);
}

void PushHub::stop()
{
    {
        // The flag is set under the mutex so that a stream cannot check it, find it false and then
        // fall asleep past the wake-up.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
}

// Builds a new object from the known fields, so anything else in the body is dropped instead of
// stored. The problem is written only on refusal and must not be null.
std::optional<boost::json::object> PushHub::checkedMessage(const boost::json::value &body, QString *problem)
{
    auto refuse = [problem](const QString &why) {
        *problem = why;
        return std::nullopt;
    };
    const json::object *in = body.if_object();
    if (!in)
        return refuse(QStringLiteral("The message must be a JSON object."));
    json::object out;
    if (const json::value *n = in->if_contains("notification"); n && !n->is_null()) {
        const json::object *part = n->if_object();
        const json::value *title = part ? part->if_contains("title") : nullptr;
        const json::value *text = part ? part->if_contains("body") : nullptr;
        // A notification that is not an object ends up here with no title and is refused the same
        // way. The body may be missing or null and is then stored as an empty text.
        if (!title || !title->is_string() || title->as_string().empty() || (text && !text->is_null() && !text->is_string()))
            return refuse(QStringLiteral("A notification needs a title and a text body."));
        const QString t = QString::fromUtf8(title->as_string().data(), qsizetype(title->as_string().size()));
        const QString b = text && text->is_string() ? QString::fromUtf8(text->as_string().data(), qsizetype(text->as_string().size())) : QString();
        if (t.size() > kMaxTitle || b.size() > kMaxBody)
            return refuse(QStringLiteral("The notification is too long."));
        out["notification"] = json::object{{"title", title->as_string()}, {"body", js(b)}};
    }
    json::object data;
    if (const json::value *d = in->if_contains("data"); d && !d->is_null()) {
        const json::object *map = d->if_object();
        if (!map || map->size() > kMaxDataKeys)
            return refuse(QStringLiteral("The data must be an object of at most 20 texts."));
        for (const auto &[key, value] : *map) {
            // This size is in bytes: 500 * 4 = 2000, and as UTF-8 needs at most four bytes for a
            // character, 500 characters of any script fit.
            if (!value.is_string() || value.as_string().size() > std::size_t(kMaxDataValue) * 4)
                return refuse(QStringLiteral("Every data value must be a short text."));
            data[key] = value;
        }
    }
    // An empty data object counts as no data, so {"data": {}} alone is refused. An accepted
    // message has a data object in its stored form, even if it is empty.
    if (!out.contains("notification") && data.empty())
        return refuse(QStringLiteral("A message needs a notification or data."));
    out["data"] = std::move(data);
    return out;
}

std::string PushHub::publish(const json::object &message)
{
    const std::string payload = json::serialize(message);
    std::int64_t seq = 0;
    {
        // Insert, id and m_last stay under one lock, so m_last moves in the order of the ids. The
        // row has to exist before m_last is raised, because a stream that sees the new value goes
        // straight to the table.
        std::lock_guard lock(m_mutex);
        Statement("INSERT INTO push_messages (payload, created_at) VALUES (?, ?)")
            .bind(1, QString::fromStdString(payload))
            .bind(2, std::int64_t(QDateTime::currentSecsSinceEpoch()))
            .run();
        seq = sqlite3_last_insert_rowid(Database::connection());
        m_last = seq;
    }
    m_wake.notify_all();
    // The same form as the "id:" line of the stream, and so what a listener sends back as
    // Last-Event-ID.
    return m_stream + '.' + std::to_string(seq);
}

void PushHub::registerRoutes(httplib::Server &server, const std::string &p)
{
    using httplib::Request;
    using httplib::Response;

    // Server-sent events: one-way, plain HTTP, and the protocol's own Last-Event-ID lets a listener that comes
    // back ask for what it missed.
    server.Get(p + R"(/push/topics/([a-z0-9_-]{1,64})/events)", [this](const Request &req, Response &res) {
        if (capture(req, 1) != QLatin1String("all"))
            return sendMessage(res, 404, QStringLiteral("No such topic."));
        ignoreRanges(req);
        ListenerSlots::Refusal why = ListenerSlots::Refusal::none;
        ListenerSlots::Place place = m_listeners.take(req.remote_addr, &why);
        if (!place) {
            // Closed with the answer, so that a refused listener does not hold a worker either.
            res.set_header("Connection", "close");
            res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
            if (why == ListenerSlots::Refusal::address)
                return sendMessage(res, 429, QStringLiteral("Too many open event streams from this address."));
            return sendMessage(res, 503, QStringLiteral("No room for another event stream now."));
        }
        const int socket = connectionSocket(req);
        // "<stream>.<n>" from this stream resumes after n; anything else starts with the next message.
        auto cursor = std::make_shared<std::int64_t>(0);
        {
            // Another thread may be publishing, so m_last is read under the lock. Starting from it
            // means that a new listener gets no old messages.
            std::lock_guard lock(m_mutex);
            *cursor = m_last;
        }
        const std::string lastId = req.get_header_value("Last-Event-ID");
        // The stream's name and the dot must match and at least one character must follow; an id
        // from a different database has another name and is ignored.
        if (lastId.size() > m_stream.size() + 1 && lastId.compare(0, m_stream.size() + 1, m_stream + '.') == 0) {
            const std::string digits = lastId.substr(m_stream.size() + 1);
            // Up to 18 digits cannot overflow stoll(). With 50 as the newest id, 47 replays 48 to
            // 50, while 90 is brought down to 50; left at 90, the stream would stay silent until
            // the ids passed it.
            if (!digits.empty() && digits.size() <= 18 && digits.find_first_not_of("0123456789") == std::string::npos)
                *cursor = std::min<std::int64_t>(std::stoll(digits), *cursor);
        }
        res.set_header("Cache-Control", "no-store");
        // The provider is called again after each successful write, so what it must remember
        // between calls is held through shared pointers, as the cursor is.
        auto greeted = std::make_shared<bool>(false);
        // The place goes back when the answer does, however the stream ends.
        res.set_chunked_content_provider("text/event-stream", [this, cursor, greeted, place, socket](std::size_t, httplib::DataSink &sink) {
            if (!*greeted) {
                *greeted = true;
                // The retry field asks the listener to wait 2000 ms before it reconnects; a line
                // that starts with a colon is a comment that event parsers skip. Sending this at
                // once shows that the stream is open.
                const std::string hello = "retry: 2000\n: connected\n\n";
                return sink.write(hello.data(), hello.size());
            }
            // In short steps: a listener that left is noticed within one, not at the next ping's failed write.
            const auto pingAt = std::chrono::steady_clock::now() + kPingEvery;
            for (;;) {
                {
                    std::unique_lock lock(m_mutex);
                    // The condition is tested before sleeping as well, so a message published
                    // while the previous batch was being written is picked up without delay. False
                    // means that a second passed with neither news nor a stop.
                    const bool news = m_wake.wait_for(lock, kWatchEvery, [&] { return m_stopping || m_last > *cursor; });
                    // Stopping goes before news. A message left unsent stays in the table, and a
                    // listener that reconnects with its last id receives it then.
                    if (m_stopping) {
                        sink.done();
                        return false;
                    }
                    if (news)
                        break;
                }
                // Done after the lock is released, so that the system calls hold up neither
                // publish() nor the other streams.
                if (peerLeft(socket))
                    return false;
                if (std::chrono::steady_clock::now() >= pingAt)
                    break;
            }
            std::string out;
            // This may also find messages newer than the one that woke the stream; moving the
            // cursor past each of them keeps them from being sent twice. The serialized JSON has
            // its line breaks escaped, so it fits on one data line.
            for (const Event &e : eventsAfter(*cursor)) {
                out += "id: " + m_stream + '.' + std::to_string(e.seq) + "\nevent: message\ndata: " + e.json + "\n\n";
                *cursor = e.seq;
            }
            // Nothing to send means that the wait ended at the ping time. The comment line carries
            // no event and leaves the listener's last id unchanged.
            if (out.empty())
                out = ": ping\n\n";
            return sink.write(out.data(), out.size());
        });
    });

    server.Post(p + R"(/push/topics/([a-z0-9_-]{1,64})/messages)", [this](const Request &req, Response &res) {
        // The secret is checked before the topic and the body, so a caller without it gets 401
        // whatever else is in the request.
        if (!sameSecret(bearer(req), m_secret)) {
            res.set_header("WWW-Authenticate", "Bearer");
            return sendMessage(res, 401, QStringLiteral("The push secret is missing or wrong."));
        }
        if (capture(req, 1) != QLatin1String("all"))
            return sendMessage(res, 404, QStringLiteral("No such topic."));
        boost::system::error_code ec;
        const json::value body = json::parse(req.body, ec);
        QString problem;
        // Text that is not JSON skips the check and gets its own message below; otherwise the
        // problem holds the reason for the refusal.
        const auto message = ec ? std::nullopt : checkedMessage(body, &problem);
        if (!message)
            return sendMessage(res, 422, ec ? QStringLiteral("The message must be JSON.") : problem);
        sendJson(res, 201, json::object{{"id", publish(*message)}});
    });
}

} // namespace demo
