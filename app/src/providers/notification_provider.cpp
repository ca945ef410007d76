#include "providers/notification_provider.h"

#include "core/api_client.h"
#include "core/log.h"
#include "core/page_load.h"

#include <QPointer>

namespace lu {

NotificationProvider::NotificationProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<> NotificationProvider::load()
{
    QPointer<NotificationProvider> self(this);
    const int session = m_session;
    m_loading = true;
    emit changed();
    NotificationApi api = m_api;
    std::optional<NotificationsResult> result;
    std::exception_ptr failure;
    try {
        result = co_await api.list();
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone, or the session this was asked for has ended.
    if (!self || session != m_session)
        co_return;
    if (result) {
        m_items = std::move(result->items);
        m_unread = result->unread;
        m_loaded = true;
        m_errorText.clear();
        qCInfo(lcUser) << "notifications were loaded:" << m_items.size() << "with" << m_unread << "unread";
    } else {
        m_errorText = apiErrorMessage(failure);
        qCDebug(lcUser).noquote() << "notifications could not be loaded:" << failureCause(failure);
    }
    m_loading = false;
    emit changed();
}

void NotificationProvider::clear()
{
    ++m_session;
    m_items = {};
    m_unread = 0;
    m_loading = false;
    m_loaded = false;
    m_errorText.clear();
    emit changed();
}

QCoro::Task<> NotificationProvider::markRead(AppNotification notification)
{
    if (notification.read())
        co_return;
    for (AppNotification &entry : m_items) {
        if (entry.id() != notification.id())
            continue;
        entry = entry.markedRead();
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
    NotificationApi api = m_api;
    try {
        co_await api.markAllRead();
    } catch (const std::exception &e) {
        qCDebug(lcApi) << "notifications could not be marked read:" << e.what();
    }
}

} // namespace lu
