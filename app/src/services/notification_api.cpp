/*
 * Fetches the user's notifications and marks one or all as read, each with one request. The
 * marking calls return no new state, so a caller must update its own list or fetch it again.
 */
#include "services/notification_api.h"

#include "core/api_client.h"

namespace lu {

NotificationApi::NotificationApi() : NotificationApi(ApiClient::instance()) {}

NotificationApi::NotificationApi(ApiClient &client) : m_client(&client) {}

QCoro::Task<NotificationsResult> NotificationApi::list()
{
    // Copied before the wait, so only the client has to outlive the request.
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/me/notifications"));
    co_return NotificationsResult::fromJson(answer);
}

QCoro::Task<> NotificationApi::markRead(qint64 id)
{
    ApiClient *client = m_client;
    co_await client->postJson(QStringLiteral("/me/notifications/%1/read").arg(id));
}

QCoro::Task<> NotificationApi::markAllRead()
{
    ApiClient *client = m_client;
    co_await client->postJson(QStringLiteral("/me/notifications/read-all"));
}

} // namespace lu
