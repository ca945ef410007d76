// The push stream's format (server-sent events) and the messages it carries: no network here, so anything can
// feed it bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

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

} // namespace lu
