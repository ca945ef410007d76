/*
 * Holds one streaming request open and turns its bytes into messages. open() sends the request,
 * onReadyRead() feeds the parser and emits what is new, and onFinished() clears the reply and sets
 * the timer that calls open() again. A bad answer or an oversized event is handled by aborting the
 * reply, which leads through onFinished() to the same retry. m_reply marks the current request,
 * and handlers compare against it to tell whether it has been given up or replaced.
 */
#include "push_channel.h"

#include "core/log.h"
#include "core/network.h"
#include "models/json_reader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

namespace lu {

namespace {

// "<stream>.<number>": the number counts up within one stream; a new stream starts when the service forgets all.
std::optional<std::pair<QString, qint64>> splitId(const QString &id)
{
    // The last dot separates, so the stream's name may hold dots itself: "a.b.12" splits into
    // "a.b" and 12. An id with no dot, or with nothing before it, has no number to compare.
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
    // The doubling ends once the limit is reached, so a long run of failures cannot overflow. With
    // the default timing, 0 failures give 1000 ms, 5 give 32000, and 6 give 64000, cut to 60000.
    for (int i = 0; i < failures && delay < timing.maxRetryMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, timing.maxRetryMs));
}

void PushChannel::start(const QUrl &url)
{
    // Ends any stream already open, so that open() does not return early on its m_reply check. The
    // last event id and the last number seen are kept.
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
    // abort() emits finished straight away. Clearing m_reply and disconnecting first keeps
    // onFinished() from running for a reply that is dropped on purpose.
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
    // A redirect is not followed; it ends as an attempt that failed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Restarted by every byte: the service's comments keep a healthy stream from reaching it.
    request.setTransferTimeout(m_timing.silenceMs);
    // Drops the unfinished line or event of the previous connection, which would otherwise run
    // into the first bytes of this one.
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
    // Parameters are cut off, so "text/event-stream; charset=utf-8" matches too.
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().split(';').constFirst().trimmed();
    if (status != 200 || type != "text/event-stream") {
        qCDebug(lcPush) << "the push stream answered" << status << type;
        // m_failures is not reset on this path, so the pauses keep growing while the service
        // answers with something else.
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
        // isNew() also records the number, and does so before the message is read, so one that
        // cannot be parsed is not tried again when it is resent.
        if (event.type != QLatin1String("message") || !isNew(event.id))
            continue;
        try {
            const PushMessage message = PushMessage::fromJson(event.data, event.id);
            emit received(message);
        } catch (const ParseError &e) {
            qCDebug(lcPush) << "a push message could not be read:" << e.message();
        }
        // A slot connected to received() may have stopped, restarted or deleted the channel.
        // `self` is tested first because m_reply is a member and cannot be read once the channel
        // is gone.
        if (!self || m_reply != reply)
            return;
    }
    // Checked after the loop, so events completed ahead of the oversized one are still handed on.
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
    // Taken before the count goes up, so the first failure waits the shortest pause.
    const int base = retryDelayMs(m_failures, m_timing);
    ++m_failures;
    // Up to a quarter more, so that many clients cut off together do not all come back in the same instant.
    const int jitter = base >= 4 ? int(QRandomGenerator::global()->bounded(base / 4)) : 0;
    // The jitter comes on top of the limit: a base of 60000 ms waits up to 74999.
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

// An id without a number passes and leaves the record untouched. After "a.7", the ids "a.7" and
// "a.5" are refused and "a.8" is new; "b.1" is new as well and makes "b" the one stream
// remembered.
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
