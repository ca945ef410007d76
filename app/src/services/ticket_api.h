// The user's support tickets and their threads.
#pragma once

#include "models/ticket.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace lu {

class ApiClient;

class TicketApi
{
public:
    TicketApi();
    explicit TicketApi(ApiClient &client);

    // The tickets without their messages, in the service's order; elements that are not objects are left out.
    QCoro::Task<QList<Ticket>> list();
    // One ticket with its whole thread.
    QCoro::Task<Ticket> show(qint64 id);
    // The ticket after the reply, with its whole thread.
    QCoro::Task<Ticket> reply(qint64 id, QString body);
    QCoro::Task<Ticket> create(QString subject, QString body);

private:
    ApiClient *m_client;
};

} // namespace lu
