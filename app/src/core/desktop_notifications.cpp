#include "desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace lu {

namespace {

// Notification servers may read the body as markup: titles come from the service.
QString plain(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

void DesktopNotifications::show(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kService), QStringLiteral("Notify"));
    // No service running means no notification, not a service started for us.
    call.setAutoStartService(false);
    call << QStringLiteral("Lumora") << uint(0) << QString() << summary << plain(body) << QStringList()
         << QVariantMap() << int(-1);
    bus.asyncCall(call);
}

} // namespace lu
