// A stand-in for the desktop's notification server on the test's private session bus: it records what it is asked
// to show and sends the clicks, as the real one would.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace lumora::test {

class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        uint id;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Shown> shown;

    // On a bus connection of its own when given a name, else on the process's session bus connection.
    explicit NotificationServer(const QString &connectionName = {});
    // Takes the service's name; false when the bus refuses.
    bool start();
    // The click on one notification, sent from this server's connection or from another.
    void click(uint id);
    void click(uint id, QDBusConnection from);
    int countOf(const QString &summary) const;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout);
    QStringList GetCapabilities();

private:
    QDBusConnection m_bus;
    uint m_next = 1;
};

} // namespace lumora::test
