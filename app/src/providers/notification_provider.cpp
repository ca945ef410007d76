/*
 * Keeps the notification list and unread count, and passes read marks on to the service. load()
 * drives m_status, whose callback stores list and count together before emitting changed; clear()
 * empties both along with the status. The two mark methods change the local copy first and call
 * the service afterwards, and a failed call is only logged.
 */
#include "providers/notification_provider.h"

#include "core/api_client.h"
#include "core/log.h"


namespace lu {

NotificationProvider::NotificationProvider(QObject *parent)
    : QObject(parent),
      m_status(this, lcUser(), [this](HeldLoad *status, HeldLoad::Attempt attempt) -> QCoro::Task<> {
          NotificationApi api = m_api;
          co_await status->settle(attempt, api.list(), [this](NotificationsResult result) {
              m_items = std::move(result.items);
              m_unread = result.unread;
              qCInfo(lcUser) << "notifications were loaded:" << m_items.size() << "with" << m_unread << "unread";
              emit changed();
          });
      })
{
}

QCoro::Task<> NotificationProvider::load()
{
    m_status.retry();
    co_await m_status.settled();
}

void NotificationProvider::clear()
{
    // Answers still on their way belong to the session that ended: the status drops them.
    m_status.reset();
    m_items = {};
    m_unread = 0;
    emit changed();
}

QCoro::Task<> NotificationProvider::markRead(AppNotification notification)
{
    if (notification.read())
        co_return;
    // An entry that is not in the list leaves the count alone, yet the service is still told.
    for (AppNotification &entry : m_items) {
        if (entry.id() != notification.id())
            continue;
        entry = entry.markedRead();
        // The lower bound matters when the count is already 0: it stays 0 instead of becoming -1.
        m_unread = std::clamp<qint64>(m_unread - 1, 0, 9999);
        emit changed();
        break;
    }
    NotificationApi api = m_api;
    try {
        co_await api.markRead(notification.id());
    } catch (const std::exception &e) {
        // The local mark stays until the next load brings the service's view.
        qCDebug(lcApi) << "a notification could not be marked read:" << e.what();
    }
}

QCoro::Task<> NotificationProvider::markAllRead()
{
    QList<AppNotification> marked;
    marked.reserve(m_items.size());
    for (const AppNotification &entry : std::as_const(m_items))
        marked.append(entry.markedRead());
    m_items = std::move(marked);
    m_unread = 0;
    emit changed();
    // The copy lives in the coroutine, and nothing after the await touches this object.
    NotificationApi api = m_api;
    try {
        co_await api.markAllRead();
    } catch (const std::exception &e) {
        qCDebug(lcApi) << "notifications could not be marked read:" << e.what();
    }
}

} // namespace lu
