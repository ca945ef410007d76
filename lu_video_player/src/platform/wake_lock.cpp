#include "wake_lock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace lu {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kCallTimeoutMs = 5000;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(WakeLock::serviceName(), WakeLock::objectPath(), kInterface, method);
}

} // namespace

const QString &WakeLock::serviceName()
{
    static const QString name = QStringLiteral("org.freedesktop.ScreenSaver");
    return name;
}

const QString &WakeLock::objectPath()
{
    static const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
    return path;
}

WakeLock::WakeLock(QObject *parent) : QObject(parent) {}

WakeLock::~WakeLock()
{
    m_wanted = false;
    release();
}

void WakeLock::enable()
{
    if (m_wanted)
        return;
    m_wanted = true;
    if (!m_cookie && !m_inhibiting)
        inhibit();
}

void WakeLock::disable()
{
    if (!m_wanted)
        return;
    m_wanted = false;
    // An Inhibit still in flight is released when its cookie arrives.
    release();
}

void WakeLock::inhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = call(QStringLiteral("Inhibit"));
    const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Lumora")
                                                                      : QCoreApplication::applicationName();
    message << app << QStringLiteral("Playing video");
    m_inhibiting = true;
    // The answer may come after this lock is gone (the page closed meanwhile): the watcher outlives it and
    // releases such a cookie itself.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [self = QPointer<WakeLock>(this)](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         const QDBusPendingReply<uint> reply = *w;
                         if (self)
                             self->m_inhibiting = false;
                         if (reply.isError())
                             return;
                         if (self && self->m_wanted)
                             self->m_cookie = reply.value();
                         else
                             sendUnInhibit(reply.value());
                     });
}

void WakeLock::release()
{
    if (!m_cookie)
        return;
    sendUnInhibit(*std::exchange(m_cookie, std::nullopt));
}

void WakeLock::sendUnInhibit(uint cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = call(QStringLiteral("UnInhibit"));
    message << cookie;
    // Nothing to do with the answer; the call goes out even when this object is gone by then.
    bus.asyncCall(message, kCallTimeoutMs);
}

} // namespace lu
