/*
 * Follows the desktop's colour preference over the session bus. start() subscribes to the portal's
 * change signal and sends one asynchronous read; both answers go through unwrap() and
 * isDarkValue() to setPrefersDark(), which stores the result and emits changed().
 */
#include "system_color_scheme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace lu {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
uint unwrap(QVariant v)
{
    // A 1 inside two variants takes two passes; the bound of three ends the loop on deeper
    // nesting.
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint value = v.toUInt(&ok);
    // A value that is not a number counts as 0, no preference, and so as light.
    return ok ? value : 0;
}

} // namespace

SystemColorScheme &SystemColorScheme::instance()
{
    static SystemColorScheme *scheme = new SystemColorScheme(QCoreApplication::instance());
    return *scheme;
}

SystemColorScheme::SystemColorScheme(QObject *parent) : QObject(parent) {}

void SystemColorScheme::start()
{
    if (m_started)
        return;
    // Set before the bus is checked, so a later call does nothing even if no session bus was
    // found.
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made while the read is under way is not
    // missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // With no answer in 3000 ms the call finishes with an error, and the preference stays as it
    // was.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        setPrefersDark(isDarkValue(unwrap(reply.arguments().constFirst())));
    });
}

void SystemColorScheme::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // The signal reports other settings too; its arguments are namespace, key and value.
    if (args.size() == 3 && args.at(0).toString() == kNamespace && args.at(1).toString() == kKey)
        setPrefersDark(isDarkValue(unwrap(args.at(2))));
}

void SystemColorScheme::setPrefersDark(bool dark)
{
    if (dark == m_prefersDark)
        return;
    m_prefersDark = dark;
    emit changed();
}

} // namespace lu
