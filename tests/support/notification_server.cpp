/*
 * Logs each D-Bus notification call in shown under a fresh id, and plays the user's click by
 * emitting ActionInvoked for whichever id the test names.
 */
#include "notification_server.h"

#include <QDBusMessage>

#include <algorithm>

namespace lumora::test {

namespace {
const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

NotificationServer::NotificationServer(const QString &connectionName)
    : m_bus(connectionName.isEmpty() ? QDBusConnection::sessionBus()
                                     : QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
}

bool NotificationServer::start()
{
    // The object is exported before the name is taken, so a client that sees the name appear finds
    // the object already there.
    return m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(kName);
}

void NotificationServer::click(uint id)
{
    click(id, m_bus);
}

void NotificationServer::click(uint id, QDBusConnection from)
{
    // The id is not looked up in shown. The signal carries the unique name of the connection it
    // leaves by.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kName, QStringLiteral("ActionInvoked"));
    signal << id << QStringLiteral("default");
    from.send(signal);
}

int NotificationServer::countOf(const QString &summary) const
{
    return int(std::count_if(shown.cbegin(), shown.cend(), [&](const Shown &s) { return s.summary == summary; }));
}

uint NotificationServer::Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                                const QStringList &actions, const QVariantMap &, int)
{
    // The replaces id is ignored, so a replacement is also appended as a new entry.
    shown.append({m_next, summary, body, actions});
    return m_next++;
}

QStringList NotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

} // namespace lumora::test
