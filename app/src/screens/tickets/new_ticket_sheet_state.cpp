/*
 * Keeps the two texts of a new ticket and sends them as one request at a time. send() takes
 * trimmed copies and raises the sending flag before it starts create(), which reports back by
 * signal: created with the ticket, or sendingChanged with the flag lowered after a failure.
 */
#include "screens/tickets/new_ticket_sheet_state.h"

#include "services/ticket_api.h"

#include <QPointer>

#include <optional>

namespace lu {

NewTicketSheetState::NewTicketSheetState(QObject *parent) : QObject(parent) {}

void NewTicketSheetState::setSubject(const QString &text)
{
    if (text == m_subject)
        return;
    m_subject = text;
    emit textChanged();
}

void NewTicketSheetState::setMessage(const QString &text)
{
    if (text == m_message)
        return;
    m_message = text;
    emit textChanged();
}

void NewTicketSheetState::send()
{
    const QString subject = m_subject.trimmed();
    const QString message = m_message.trimmed();
    if (subject.isEmpty() || message.isEmpty() || m_sending)
        return;
    m_sending = true;
    emit sendingChanged();
    create(subject, message);
}

QCoro::Task<> NewTicketSheetState::create(QString subject, QString message)
{
    // The object may be destroyed while the request is suspended, so this guard is tested before a
    // member or signal is touched again.
    QPointer<NewTicketSheetState> self(this);
    std::optional<Ticket> ticket;
    try {
        TicketApi api;
        ticket = co_await api.create(std::move(subject), std::move(message));
    } catch (...) {
    }
    if (!self)
        co_return;
    if (ticket) {
        // Still sending: the sheet closes on this signal and nothing may be pressed meanwhile.
        emit created(*ticket);
        co_return;
    }
    m_sending = false;
    emit sendingChanged();
}

} // namespace lu
