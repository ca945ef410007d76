/*
 * Refreshes the notification list and follows an entry to the title it points at. The index form
 * of open picks the entry and starts the coroutine, which marks it read, fetches the title and
 * then opens it. A failed fetch is logged and leads nowhere, though the entry has been marked by
 * then.
 */
#include "notifications_screen_state.h"

#include "core/holders.h"
#include "core/log.h"
#include "core/navigator.h"
#include "providers/notification_provider.h"
#include "services/catalog_repository.h"

#include <QPointer>

namespace lu {

NotificationsScreenState::NotificationsScreenState(QObject *parent) : QObject(parent)
{
    // A plain function, not a coroutine: it hands on the repository's task.
    m_fetch = [](bool series, QString slug) -> QCoro::Task<MediaItem> {
        if (series)
            return CatalogRepository::instance().series(std::move(slug));
        return CatalogRepository::instance().movie(std::move(slug));
    };
    m_open = [](const MediaItem &item) {
        NavigatorKey::instance().open(QString::fromLatin1(Routes::detail), {{QStringLiteral("item"), QVariant::fromValue(item)}});
    };
}

NotificationProvider *NotificationsScreenState::provider() const
{
    return m_provider ? m_provider : holder<NotificationProvider>();
}

void NotificationsScreenState::start()
{
    provider()->load();
}

void NotificationsScreenState::open(int index)
{
    const QList<AppNotification> &items = provider()->items();
    if (index < 0 || index >= items.size())
        return;
    // The entry is taken by value, so the coroutine doesn't depend on the list while it waits.
    open(items.at(index));
}

QCoro::Task<> NotificationsScreenState::open(AppNotification notification)
{
    // Not awaited: the read mark shows at once and the service's answer changes nothing here.
    provider()->markRead(notification);
    if (!notification.hasTarget())
        co_return;
    QPointer<NotificationsScreenState> self(this);
    // A copy in the coroutine's frame, because the member is destroyed with the page while the
    // fetch may still be running.
    Fetch fetch = m_fetch;
    MediaItem item;
    try {
        item = co_await fetch(notification.targetIsSeries(), *notification.targetSlug());
    } catch (const std::exception &e) {
        qCDebug(lcApi) << "the title of a notification could not be fetched:" << e.what();
        co_return;
    }
    // The page was closed while the title was on its way.
    if (!self)
        co_return;
    emit opened(item);
    m_open(item);
}

} // namespace lu
