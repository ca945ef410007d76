/*
 * Sends notifications over the session bus and turns the server's answers back into Qt signals.
 * Both ways of showing build their message in one helper and differ in the actions offered and in
 * whether the reply is read. A caller interested in clicks keeps the id it gets from the clickable
 * variant and compares it with the ids in the signals, which arrive once listening has succeeded.
 */
#include "desktop_notifications.h"

#include "core/localization.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

namespace lu {

namespace {

// Notification servers may read the body as markup: titles come from the service.
QString plain(const QString &text)
{
    return text.toHtmlEscaped();
}

QDBusMessage notifyCall(const QString &summary, const QString &body, const QStringList &actions)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(DesktopNotifications::kService),
                                                       QLatin1String(DesktopNotifications::kPath),
                                                       QLatin1String(DesktopNotifications::kService), QStringLiteral("Notify"));
    // No service running means no notification, not a service started for us.
    call.setAutoStartService(false);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("lumora"));
    // Order and types are fixed by the Notify call: uint 0 replaces no earlier notification, the
    // empty string names no icon, and int -1 leaves the display time to the server.
    call << QStringLiteral("Lumora") << uint(0) << QString() << summary << plain(body) << actions << hints << int(-1);
    return call;
}

} // namespace

DesktopNotifications &DesktopNotifications::instance()
{
    static DesktopNotifications *notifications = new DesktopNotifications(QCoreApplication::instance());
    return *notifications;
}

void DesktopNotifications::show(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The reply is not awaited, so a slow server does not hold up the caller.
    bus.asyncCall(notifyCall(summary, body, {}));
}

QCoro::Task<std::optional<uint>> DesktopNotifications::showClickable(QString summary, QString body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    // Actions travel as pairs of key and label, so these two strings make one action.
    const QStringList actions{QLatin1String(kDefaultAction), Localization::translate(QStringLiteral("notifications.open"))};
    const QDBusMessage answer = co_await bus.asyncCall(notifyCall(summary, body, actions));
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        co_return std::nullopt;
    bool ok = false;
    // Valid ids are above zero, so 0 counts as a failure, just like a value that is no number.
    const uint id = answer.arguments().constFirst().toUInt(&ok);
    if (!ok || id == 0)
        co_return std::nullopt;
    co_return id;
}

bool DesktopNotifications::listen()
{
    if (m_listening)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Naming the service makes the bus library accept these signals only from the current owner of its name:
    // any other client on the bus could send the same signal with our ids.
    const QString service = QLatin1String(kService);
    // The slot's parameters have to match what the signal carries, here the id and the action key.
    const bool clicks = bus.connect(service, QLatin1String(kPath), service, QStringLiteral("ActionInvoked"), this,
                                    SLOT(onActionInvoked(uint,QString)));
    const bool closes = bus.connect(service, QLatin1String(kPath), service, QStringLiteral("NotificationClosed"), this,
                                    SLOT(onClosed(uint,uint)));
    m_listening = clicks && closes;
    return m_listening;
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    if (action == QLatin1String(kDefaultAction))
        emit activated(id);
}

void DesktopNotifications::onClosed(uint id, uint)
{
    emit closed(id);
}

} // namespace lu
