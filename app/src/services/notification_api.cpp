#include "services/notification_api.h"

#include "core/api_client.h"

namespace lu {

NotificationApi::NotificationApi() : NotificationApi(ApiClient::instance()) {}

NotificationApi::NotificationApi(ApiClient &client) : m_client(&client) {}

NotificationsResult NotificationApi::readList(const json::object &answer)
{
    const JsonReader r(answer);
    const json::value *data = r.find("data");
    if (data && !data->is_array())
        detail::throwExpected(QStringLiteral("data"), "list");
    NotificationsResult result;
    result.items = lenientList<AppNotification>(data, QStringLiteral("data"));
    if (const json::value *unread = r.find("unread"); unread && !unread->is_number())
        detail::throwExpected(QStringLiteral("unread"), "number");
    result.unread = r.truncatedOr("unread", 0);
    return result;
}

QCoro::Task<NotificationsResult> NotificationApi::list()
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/me/notifications"));
    co_return readList(answer);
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
