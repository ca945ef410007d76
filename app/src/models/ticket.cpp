/*
 * Reads a support ticket and its thread messages from JSON and gives the date text of the last
 * reply.
 */
#include "models/ticket.h"

#include "models/number_format.h"

namespace lu {

TicketMessage TicketMessage::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    // Checked but not stored: the message keeps only its sender and body.
    r.checkString("created_at");
    TicketMessage m;
    // A message without a sender counts as the user's, so isAdmin() is false for it.
    m.m_sender = r.stringOr("sender", QStringLiteral("user"));
    m.m_body = r.stringOr("body", {}, kMaxLongText);
    return m;
}

Ticket Ticket::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    Ticket t;
    t.m_id = r.requiredInt("id");
    t.m_subject = r.stringOr("subject", {});
    t.m_status = r.stringOr("status", QStringLiteral("open"));
    // The service's own figure, not the length of m_messages; the two may differ.
    t.m_messagesCount = r.truncatedOr("messages_count", 0);
    if (const std::optional<QString> text = r.optString("last_reply_at")) {
        const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
        // Text that does not parse leaves the field unset, and dateText() is then empty.
        if (parsed.isValid())
            t.m_lastReplyAt = parsed;
    }
    r.checkString("created_at");
    t.m_messages = r.list<TicketMessage>("messages");
    return t;
}

QString Ticket::dateText() const
{
    if (!m_lastReplyAt)
        return {};
    // A time with a zone counts in UTC; one without is taken as written.
    const QDateTime when = m_lastReplyAt->timeSpec() == Qt::LocalTime ? *m_lastReplyAt : m_lastReplyAt->toUTC();
    // For example, 2024-03-05T23:30:00-02:00 is 01:30 UTC on the next day, so the text is
    // 2024-03-06.
    return localDigits(when.date().toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace lu
