// The push channel: a server-sent event stream of the service's topic, kept open for the life of the program.
// It reconnects with growing pauses when the stream drops or cannot be opened, asks for what it missed with the
// last event id it saw, and never hands on one message twice.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class QNetworkReply;

namespace lu {

// One push message: the texts a notification shows, if it has them, and its data.
struct PushMessage
{
    struct Notification
    {
        QString title;
        QString body;
        bool operator==(const Notification &) const = default;
    };

    QString id;
    std::optional<Notification> notification;
    // Values as the service sent them: texts are QStrings, anything else keeps its own type.
    QVariantMap data;

    // Reads the event's data; throws a parse error when it is not an object or its parts have the wrong shape.
    static PushMessage fromJson(const QByteArray &text, const QString &id);
};

// The event stream format, fed in pieces as they arrive.
class SseParser
{
public:
    struct Event
    {
        QString id;
        QString type;
        QByteArray data;
        bool operator==(const Event &) const = default;
    };

    // A line or an event longer than this ends the stream as malformed.
    static constexpr qsizetype kMaxEventBytes = 64 * 1024;

    // The events completed by these bytes; false in `ok` when the stream has gone past the size limits.
    QList<Event> feed(QByteArrayView bytes, bool *ok = nullptr);
    // The id to send back as Last-Event-ID: the last id field seen, carried over between connections.
    const QString &lastEventId() const { return m_lastId; }
    // Forgets a half-received event (a new connection starts clean) but keeps the last id.
    void restart();

private:
    void takeLine(QByteArrayView line, QList<Event> &out);

    QByteArray m_pending;
    QByteArray m_data;
    QString m_type;
    QString m_lastId;
    bool m_hasData = false;
    bool m_atStart = true;
};

class PushChannel : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int firstRetryMs = 1000;
        int maxRetryMs = 60000;
        // Nothing at all (the service sends a comment every 15 s) for this long means the stream is dead.
        int silenceMs = 45000;
    };

    explicit PushChannel(QObject *parent = nullptr);
    ~PushChannel() override;

    void setTiming(Timing timing) { m_timing = timing; }
    // Opens the stream now and keeps it open until stop().
    void start(const QUrl &url);
    void stop();
    bool connected() const { return m_connected; }

    // The pause before the attempt that follows `failures` failed ones in a row (before any jitter).
    static int retryDelayMs(int failures, const Timing &timing);

signals:
    void received(const PushMessage &message);
    void connectedChanged(bool connected);

private:
    void open();
    void onReadyRead();
    void onFinished();
    void setConnected(bool connected);
    void scheduleRetry();
    // False for a message already handed on (the same stream, at or before the last number seen).
    bool isNew(const QString &id);

    Timing m_timing;
    QUrl m_url;
    QPointer<QNetworkReply> m_reply;
    QTimer m_retry;
    SseParser m_parser;
    QString m_stream;
    qint64 m_lastSeq = -1;
    int m_failures = 0;
    bool m_running = false;
    bool m_connected = false;
};

} // namespace lu
