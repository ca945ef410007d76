/*
 * Loads the ticket list through the page-load kit and asks for it again after the new-ticket sheet
 * closes or an opened ticket's page is destroyed.
 */
#include "screens/tickets/tickets_screen_state.h"

#include "core/log.h"
#include "core/navigator.h"
#include "services/ticket_api.h"

namespace lu {

TicketsScreenState::TicketsScreenState(QObject *parent) : PageLoad(lcUser(), parent) {}

QCoro::Task<> TicketsScreenState::fetch(Attempt attempt)
{
    TicketApi api;
    co_await settle(attempt, api.list(), [this](QList<Ticket> tickets) { m_tickets = std::move(tickets); });
}

void TicketsScreenState::newTicket()
{
    emit sheetRequested();
}

void TicketsScreenState::sheetClosed()
{
    refresh();
}

void TicketsScreenState::openTicket(qint64 id)
{
    QObject *page = NavigatorKey::instance().push(QString::fromLatin1(Routes::ticket), {{QStringLiteral("ticketId"), id}});
    // With this state as the receiver, Qt drops the connection if the state is destroyed first.
    if (page)
        connect(page, &QObject::destroyed, this, &TicketsScreenState::refresh);
}

} // namespace lu
