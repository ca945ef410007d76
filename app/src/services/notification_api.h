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

private:
    ApiClient *m_client;
};

} // namespace lu
