// A support ticket and the messages of its thread.
#pragma once

#include "models/json_reader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lu {

// One message of a thread, read-only for QML. The sender is kept as text and isAdmin() is worked
// out from it at each call, so the two cannot disagree.
class TicketMessage
{
    Q_GADGET
    QML_VALUE_TYPE(ticketMessage)
    Q_PROPERTY(QString sender READ sender CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(bool isAdmin READ isAdmin CONSTANT)

public:
    TicketMessage() = default;
    static TicketMessage fromJson(const json::object &object, const JsonPath &path = {});

    const QString &sender() const { return m_sender; }
    const QString &body() const { return m_body; }
    // Only "admin" is the staff; a message from anyone else is the user's own.
    bool isAdmin() const { return m_sender == QLatin1String("admin"); }

    bool operator==(const TicketMessage &) const = default;

private:
    // Matches the fallback in fromJson, so a default-built message is not taken for a staff one.
    QString m_sender = QStringLiteral("user");
    QString m_body;
};

// Read-only for QML, with no change signals: a new reply or status shows only when a new Ticket
// replaces this one.
class Ticket
{
    Q_GADGET
    QML_VALUE_TYPE(ticket)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString subject READ subject CONSTANT)
    Q_PROPERTY(QString status READ status CONSTANT)
    Q_PROPERTY(qint64 messagesCount READ messagesCount CONSTANT)
    Q_PROPERTY(QString dateText READ dateText CONSTANT)
    Q_PROPERTY(bool closed READ closed CONSTANT)
    Q_PROPERTY(QVariantList messages READ messagesVariant CONSTANT)

public:
    Ticket() = default;
    static Ticket fromJson(const json::object &object, const JsonPath &path = {});

    qint64 id() const { return m_id; }
    const QString &subject() const { return m_subject; }
    const QString &status() const { return m_status; }
    qint64 messagesCount() const { return m_messagesCount; }
    const std::optional<QDateTime> &lastReplyAt() const { return m_lastReplyAt; }
    const QList<TicketMessage> &messages() const { return m_messages; }
    // An exact, case-sensitive match: any other status, including one unknown here, counts as not
    // closed.
    bool closed() const { return m_status == QLatin1String("closed"); }
    // year-month-day of the last reply (in UTC when the service gave a zone); empty when there is none.
    QString dateText() const;

    // Also compares the messages, so two copies of a ticket differ as soon as one thread has a
    // message more.
    bool operator==(const Ticket &) const = default;

private:
    // Builds a new QVariantList on each read, since QML cannot use the typed list through this
    // property; C++ callers take messages() by reference.
    QVariantList messagesVariant() const { return variantList(m_messages); }

    // 0 only in a default-built ticket or when the service sends 0; fromJson has no fallback for
    // it.
    qint64 m_id = 0;
    QString m_subject;
    QString m_status = QStringLiteral("open");
    // Set from the record and not updated from m_messages.
    qint64 m_messagesCount = 0;
    std::optional<QDateTime> m_lastReplyAt;
    QList<TicketMessage> m_messages;
};

} // namespace lu
