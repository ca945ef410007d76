#include "screens/tickets/ticket_detail_state.h"

#include "services/ticket_api.h"

#include <QPointer>

namespace lu {

TicketDetailState::TicketDetailState(QObject *parent) : QObject(parent) {}

void TicketDetailState::setTicketId(qint64 id)
{
    if (id == m_ticketId)
        return;
    m_ticketId = id;
    emit changed();
}

void TicketDetailState::setComposer(const QString &text)
{
    if (text == m_composer)
        return;
    m_composer = text;
    emit composerChanged();
}

void TicketDetailState::load()
{
    m_loading = true;
    emit changed();
    fetch(m_ticketId);
}

QCoro::Task<> TicketDetailState::fetch(qint64 id, bool quiet)
{
    QPointer<TicketDetailState> self(this);
    const int generation = m_generation;
    std::optional<Ticket> ticket;
    try {
        TicketApi api;
        ticket = co_await api.show(id);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (quiet) {
        // A failure, an answer a reply overtook, or nothing new: the thread stays as it is.
        if (!ticket || generation != m_generation || m_sending || id != m_ticketId || (m_ticket && *m_ticket == *ticket))
            co_return;
    } else {
        m_loading = false;
    }
    if (ticket)
        m_ticket = std::move(ticket);
    emit changed();
}

void TicketDetailState::refresh()
{
    if (m_loading || m_sending || !m_ticket)
        return;
    fetch(m_ticketId, true);
}

void TicketDetailState::send()
{
    const QString text = m_composer.trimmed();
    // The button is disabled while a reply is on its way; Ctrl+Enter is not.
    if (text.isEmpty() || m_sending)
        return;
    m_sending = true;
    ++m_generation;
    emit changed();
    reply(m_ticketId, text);
}

QCoro::Task<> TicketDetailState::reply(qint64 id, QString text)
{
    QPointer<TicketDetailState> self(this);
    std::optional<Ticket> updated;
    try {
        TicketApi api;
        updated = co_await api.reply(id, std::move(text));
    } catch (...) {
    }
    if (!self)
        co_return;
    if (updated) {
        m_ticket = std::move(updated);
        setComposer({});
    }
    m_sending = false;
    emit changed();
}

} // namespace lu
