#include "screens/tickets/ticket_detail_state.h"

#include "core/api_client.h"
#include "core/log.h"
#include "services/ticket_api.h"

#include <QPointer>

namespace lu {

TicketDetailState::TicketDetailState(QObject *parent) : PageLoad(lcUser(), parent) {}

void TicketDetailState::setTicketId(qint64 id)
{
    if (id == m_ticketId)
        return;
    m_ticketId = id;
    // Another thread: what was loaded, and answers on the way, belong to the old one.
    if (m_ticket) {
        m_ticket.reset();
        reset();
    }
    emit changed();
}

void TicketDetailState::setComposer(const QString &text)
{
    if (text == m_composer)
        return;
    m_composer = text;
    emit composerChanged();
}

QCoro::Task<> TicketDetailState::fetch(Attempt attempt)
{
    TicketApi api;
    co_await settle(attempt, api.show(m_ticketId), [this](Ticket ticket) {
        // The same thread again: nothing to redraw.
        if (m_ticket && *m_ticket == ticket)
            return;
        m_ticket = std::move(ticket);
        emit changed();
    });
}

void TicketDetailState::refresh()
{
    if (!m_ticket || m_sending)
        return;
    PageLoad::refresh();
}

void TicketDetailState::send()
{
    const QString text = m_composer.trimmed();
    // The button is disabled while a reply is on its way; Ctrl+Enter is not.
    if (text.isEmpty() || m_sending)
        return;
    m_sending = true;
    // A refresh asked for before the reply would bring back the thread without it.
    dropPending();
    emit changed();
    reply(m_ticketId, text);
}

QCoro::Task<> TicketDetailState::reply(qint64 id, QString text)
{
    QPointer<TicketDetailState> self(this);
    std::optional<Ticket> updated;
    std::exception_ptr failure;
    try {
        TicketApi api;
        updated = co_await api.reply(id, std::move(text));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_sending = false;
    if (updated) {
        m_ticket = std::move(updated);
        setComposer({});
    } else {
        qCDebug(lcUser).noquote() << "reply failed:" << failureCause(failure);
    }
    emit changed();
    if (!updated)
        emit replyFailed(apiErrorMessage(failure));
}

} // namespace lu
