#include "push_channel.h"

#include "core/log.h"
#include "core/network.h"
#include "models/json_reader.h"

#include <boost/json/parse.hpp>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

namespace lu {

namespace {

QString text(const json::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QVariant toVariant(const json::value &v)
{
    switch (v.kind()) {
    case json::kind::string: return text(v.get_string());
    case json::kind::bool_: return v.get_bool();
    case json::kind::int64: return qlonglong(v.get_int64());
    case json::kind::uint64: return qulonglong(v.get_uint64());
    case json::kind::double_: return v.get_double();
    case json::kind::null: return QVariant::fromValue(nullptr);
    case json::kind::array: return QVariantList{}; // only its kind matters: it is not a text
    case json::kind::object: return QVariantMap{};
    }
    return {};
}

// "<stream>.<number>": the number counts up within one stream; a new stream starts when the service forgets all.
std::optional<std::pair<QString, qint64>> splitId(const QString &id)
{
    const qsizetype dot = id.lastIndexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 seq = QStringView(id).mid(dot + 1).toLongLong(&ok);
    if (!ok || seq < 0)
        return std::nullopt;
    return std::pair{id.left(dot), seq};
}

} // namespace

PushMessage PushMessage::fromJson(const QByteArray &bytes, const QString &id)
{
    json::parse_options options;
    options.max_depth = 16;
    boost::system::error_code ec;
    const json::value value = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), ec, {}, options);
    if (ec)
        throw ParseError(QString(), QStringLiteral("not JSON"));
    const json::object *object = value.if_object();
    if (!object)
        detail::throwExpected(QString(), "object");
    const JsonReader r(*object);
    PushMessage message;
    message.id = id;
    if (const json::value *part = r.find("notification")) {
        if (!part->is_object())
            detail::throwExpected(QStringLiteral("notification"), "object");
        const JsonReader n(part->get_object(), QStringLiteral("notification"));
        message.notification = Notification{n.stringOr("title", {}), n.stringOr("body", {})};
    }
    if (const json::value *data = r.find("data")) {
        if (!data->is_object())
            detail::throwExpected(QStringLiteral("data"), "object");
        for (const auto &[key, v] : data->get_object())
            message.data.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), toVariant(v));
    }
    return message;
}

QList<SseParser::Event> SseParser::feed(QByteArrayView bytes, bool *ok)
{
    QList<Event> out;
    if (ok)
        *ok = true;
    m_pending.append(bytes);
    // A byte-order mark may open the stream, once.
    if (m_atStart && m_pending.size() >= 3) {
        if (m_pending.startsWith("\xEF\xBB\xBF"))
            m_pending.remove(0, 3);
        m_atStart = false;
    }
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < m_pending.size() && m_pending[end] != '\n' && m_pending[end] != '\r')
            ++end;
        if (end == m_pending.size())
            break;
        // A lone CR at the end of what has arrived may be the first half of CRLF: wait for the next byte.
        if (m_pending[end] == '\r' && end + 1 == m_pending.size())
            break;
        takeLine(QByteArrayView(m_pending).sliced(start, end - start), out);
        start = end + 1;
        if (m_pending[end] == '\r' && m_pending[start] == '\n')
            ++start;
    }
    m_pending.remove(0, start);
    if (m_pending.size() > kMaxEventBytes || m_data.size() > kMaxEventBytes) {
        m_pending.clear();
        m_data.clear();
        m_hasData = false;
        if (ok)
            *ok = false;
    }
    return out;
}

void SseParser::takeLine(QByteArrayView line, QList<Event> &out)
{
    if (line.isEmpty()) {
        if (m_hasData)
            out.append({m_lastId, m_type.isEmpty() ? QStringLiteral("message") : m_type, m_data});
        m_data.clear();
        m_type.clear();
        m_hasData = false;
        return;
    }
    if (line.front() == ':')
        return; // a comment: the service's sign of life
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (field == "data") {
        if (m_hasData)
            m_data.append('\n');
        m_data.append(value);
        m_hasData = true;
    } else if (field == "event") {
        m_type = QString::fromUtf8(value);
    } else if (field == "id") {
        if (!value.contains('\0'))
            m_lastId = QString::fromUtf8(value);
    }
}

void SseParser::restart()
{
    m_pending.clear();
    m_data.clear();
    m_type.clear();
    m_hasData = false;
    m_atStart = true;
}

PushChannel::PushChannel(QObject *parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PushChannel::open);
}

PushChannel::~PushChannel()
{
    stop();
}

int PushChannel::retryDelayMs(int failures, const Timing &timing)
{
    qint64 delay = std::max(1, timing.firstRetryMs);
    for (int i = 0; i < failures && delay < timing.maxRetryMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, timing.maxRetryMs));
}

void PushChannel::start(const QUrl &url)
{
    stop();
    m_url = url;
    m_running = true;
    m_failures = 0;
    open();
}

void PushChannel::stop()
{
    m_running = false;
    m_retry.stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    setConnected(false);
}

void PushChannel::open()
{
    if (!m_running || m_reply)
        return;
    QNetworkRequest request(m_url);
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    // A compressed stream would sit in the compressor's buffer instead of arriving.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!m_parser.lastEventId().isEmpty())
        request.setRawHeader("Last-Event-ID", m_parser.lastEventId().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Restarted by every byte: the service's comments keep a healthy stream from reaching it.
    request.setTransferTimeout(m_timing.silenceMs);
    m_parser.restart();
    QNetworkReply *reply = network().get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &PushChannel::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &PushChannel::onFinished);
}

void PushChannel::onReadyRead()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().split(';').constFirst().trimmed();
    if (status != 200 || type != "text/event-stream") {
        qCDebug(lcPush) << "the push stream answered" << status << type;
        reply->abort();
        return;
    }
    bool ok = true;
    const QList<SseParser::Event> events = m_parser.feed(reply->readAll(), &ok);
    // Bytes from the service: the stream is up, and the next failure starts the pauses over.
    m_failures = 0;
    setConnected(true);
    QPointer<PushChannel> self(this);
    for (const SseParser::Event &event : events) {
        if (event.type != QLatin1String("message") || !isNew(event.id))
            continue;
        try {
            const PushMessage message = PushMessage::fromJson(event.data, event.id);
            emit received(message);
        } catch (const ParseError &e) {
            qCDebug(lcPush) << "a push message could not be read:" << e.message();
        }
        if (!self || m_reply != reply)
            return;
    }
    if (!ok) {
        qCDebug(lcPush) << "the push stream sent an event over the size limit";
        reply->abort();
    }
}

void PushChannel::onFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    qCDebug(lcPush) << "the push stream ended:" << reply->errorString();
    m_reply = nullptr;
    reply->deleteLater();
    setConnected(false);
    scheduleRetry();
}

void PushChannel::scheduleRetry()
{
    if (!m_running)
        return;
    const int base = retryDelayMs(m_failures, m_timing);
    ++m_failures;
    // Up to a quarter more, so that many clients cut off together do not all come back in the same instant.
    const int jitter = base >= 4 ? int(QRandomGenerator::global()->bounded(base / 4)) : 0;
    m_retry.start(base + jitter);
}

void PushChannel::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    qCDebug(lcPush) << (connected ? "the push stream is open" : "the push stream is closed");
    emit connectedChanged(connected);
}

bool PushChannel::isNew(const QString &id)
{
    const auto parts = splitId(id);
    if (!parts)
        return true;
    const auto &[stream, seq] = *parts;
    if (stream == m_stream && seq <= m_lastSeq)
        return false;
    m_stream = stream;
    m_lastSeq = seq;
    return true;
}

} // namespace lu
