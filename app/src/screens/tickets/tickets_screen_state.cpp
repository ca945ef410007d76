#include "screens/tickets/tickets_screen_state.h"

#include "core/navigator.h"
#include "services/ticket_api.h"

#include <QPointer>

#include <optional>

namespace lu {

TicketsScreenState::TicketsScreenState(QObject *parent) : QObject(parent) {}

void TicketsScreenState::reload()
{
    ++m_generation;
    m_loading = true;
    emit changed();
    fetch();
}

QCoro::Task<> TicketsScreenState::fetch()
{
    QPointer<TicketsScreenState> self(this);
    const int generation = m_generation;
    std::optional<QList<Ticket>> tickets;
    try {
        TicketApi api;
        tickets = co_await api.list();
    } catch (...) {
    }
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_tickets = tickets ? std::move(*tickets) : QList<Ticket>();
    emit changed();
}

void TicketsScreenState::newTicket()
{
    emit sheetRequested();
}

void TicketsScreenState::sheetClosed()
{
    reload();
}

void TicketsScreenState::openTicket(qint64 id)
{
    QObject *page = NavigatorKey::instance().push(QString::fromLatin1(Routes::ticket), {{QStringLiteral("ticketId"), id}});
    if (page)
        connect(page, &QObject::destroyed, this, &TicketsScreenState::reload);
}

} // namespace lu
