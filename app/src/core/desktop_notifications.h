// Desktop notifications through the freedesktop notifications service on the session bus. Without a bus or a
// service nothing happens: nothing is started on demand and nothing waits for an answer.
#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    // The action a click on the notification itself invokes.
    static constexpr const char *kDefaultAction = "default";

    static DesktopNotifications &instance();

    // Shows one notification; its texts are shown as they are, never as markup.
    static void show(const QString &summary, const QString &body);
    // Shows one that can be clicked: the server's id for it, or none without a server or on an error.
    QCoro::Task<std::optional<uint>> showClickable(QString summary, QString body);

    // Listens for clicks and closes from whoever owns the service's name; false without a session bus.
    bool listen();

signals:
    // A notification of ours was clicked.
    void activated(uint id);
    void closed(uint id);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    using QObject::QObject;
    bool m_listening = false;
};

} // namespace lu
