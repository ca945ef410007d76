// The notifications page's logic: opening an entry marks it read and, when it points at a title, fetches the
// title and opens its page while this page is still shown.
#pragma once

#include "models/app_notification.h"
#include "models/media_item.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace lu {

class NotificationProvider;

class NotificationsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using Fetch = std::function<QCoro::Task<MediaItem>(bool series, QString slug)>;
    using Open = std::function<void(const MediaItem &)>;

    explicit NotificationsScreenState(QObject *parent = nullptr);

    // For tests: the holder, the title fetch and what opening a title does.
    void setProvider(NotificationProvider *provider) { m_provider = provider; }
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }
    void setOpen(Open open) { m_open = std::move(open); }

    // The page's first frame is up: refresh the list.
    Q_INVOKABLE void start();
    Q_INVOKABLE void open(int index);
    QCoro::Task<> open(AppNotification notification);

signals:
    // A title is on its way to its page (tests follow the fetch through this).
    void opened(const lu::MediaItem &item);

private:
    NotificationProvider *provider() const;

    NotificationProvider *m_provider = nullptr;
    Fetch m_fetch;
    Open m_open;
};

} // namespace lu
