/*
 * Lists, reads, answers and creates support tickets. The three calls that return a single ticket
 * all parse it through readTicket, so a reply or a new ticket is read the same way as the answer
 * to show(). Each call copies the client pointer first and uses no member after its wait, so only
 * the client has to outlive it.
 */
#include "services/ticket_api.h"

#include "core/api_client.h"

namespace lu {

namespace {

Ticket readTicket(const json::object &answer)
{
    return Ticket::fromJson(requiredObject(answer, "data", {}), QStringLiteral("data"));
}

} // namespace

TicketApi::TicketApi() : TicketApi(ApiClient::instance()) {}

TicketApi::TicketApi(ApiClient &client) : m_client(&client) {}

QCoro::Task<QList<Ticket>> TicketApi::list()
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/me/tickets"));
    co_return lenientList<Ticket>(answer.if_contains("data"), QStringLiteral("data"));
}

QCoro::Task<Ticket> TicketApi::show(qint64 id)
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/me/tickets/%1").arg(id));
    co_return readTicket(answer);
}

QCoro::Task<Ticket> TicketApi::reply(qint64 id, QString body)
{
    ApiClient *client = m_client;
    json::object request{{"body", jsonString(body)}};
    // For ticket 7 the path is "/me/tickets/7/reply".
    const json::object answer = co_await client->postJson(QStringLiteral("/me/tickets/%1/reply").arg(id), std::move(request));
    co_return readTicket(answer);
}

QCoro::Task<Ticket> TicketApi::create(QString subject, QString body)
{
    ApiClient *client = m_client;
    json::object request{{"subject", jsonString(subject)}, {"body", jsonString(body)}};
    const json::object answer = co_await client->postJson(QStringLiteral("/me/tickets"), std::move(request));
    co_return readTicket(answer);
}

} // namespace lu
