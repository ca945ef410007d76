// The signed-in user's notification list and its read marks.
#pragma once

#include "models/app_notification.h"

#include <qcoro/qcorotask.h>

namespace lu {

class ApiClient;

class NotificationApi
{
public:
    NotificationApi();
    explicit NotificationApi(ApiClient &client);

    QCoro::Task<NotificationsResult> list();
    QCoro::Task<> markRead(qint64 id);
    QCoro::Task<> markAllRead();

    // "data": entries that are not objects are skipped, any object that cannot be read fails the whole answer;
    // "unread": the service's count with any fraction dropped.
    static NotificationsResult readList(const json::object &answer);

private:
    ApiClient *m_client;
};

} // namespace lu
