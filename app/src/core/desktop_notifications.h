// Desktop notifications through the freedesktop notifications service on the session bus. Without a bus or a
// service nothing happens: nothing is started on demand and nothing waits for an answer.
#pragma once

#include <QString>

namespace lu {

class DesktopNotifications
{
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";

    // Shows one notification; its texts are shown as they are, never as markup.
    static void show(const QString &summary, const QString &body);
};

} // namespace lu
