// The signed-in user's notifications and unread count, shared by the bell's badge and the notifications page.
// The shell loads it with the session and clears it at sign-out; read marks are local until the next load.
#pragma once

#include "core/holders.h"
#include "core/page_load.h"
#include "models/app_notification.h"
#include "services/notification_api.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace lu {

class NotificationProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList items READ itemsVariant NOTIFY changed)
    Q_PROPERTY(qint64 unread READ unread NOTIFY changed)
    // How the list loaded this session: loading, refreshing, loaded, failed with errorText, retry(). Until it
    // loaded, an empty list means nothing.
    Q_PROPERTY(lu::PageLoad *status READ status CONSTANT)

public:
    explicit NotificationProvider(QObject *parent);
    static NotificationProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<NotificationProvider>(); }

    void setApi(NotificationApi api) { m_api = api; }

    const QList<AppNotification> &items() const { return m_items; }
    qint64 unread() const { return m_unread; }
    PageLoad *status() { return &m_status; }
    bool loaded() const { return m_status.loaded(); }

    // Asks again each time (the newest answer wins); a failure keeps the list and count and is the status's.
    QCoro::Task<> load();
    // The session ended: everything goes, and answers still on their way are dropped.
    void clear();
    // Marks it here at once, then tells the service; nothing at all for an entry already read.
    QCoro::Task<> markRead(AppNotification notification);
    QCoro::Task<> markAllRead();

    Q_INVOKABLE void reload() { load(); }
    Q_INVOKABLE void markAllReadNow() { markAllRead(); }

signals:
    void changed();

private:
    QVariantList itemsVariant() const { return variantList(m_items); }

    NotificationApi m_api;
    QList<AppNotification> m_items;
    qint64 m_unread = 0;
    HeldLoad m_status;
};

} // namespace lu
