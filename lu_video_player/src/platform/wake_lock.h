// Keeps the screen on through the desktop's screen saver service (org.freedesktop.ScreenSaver on the session bus).
// Every call is asynchronous and every failure (no bus, no service, an error reply) is ignored: the screen may then
// simply dim as usual.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace lu {

class WakeLock : public QObject
{
    Q_OBJECT

public:
    explicit WakeLock(QObject *parent = nullptr);
    // Releases an inhibition still held.
    ~WakeLock() override;

    // Both idempotent; the last call wins however the service's answers interleave.
    void enable();
    void disable();

    bool isEnabled() const { return m_wanted; }

    static const QString &serviceName();
    static const QString &objectPath();

private:
    void inhibit();
    void release();
    static void sendUnInhibit(uint cookie);

    bool m_wanted = false;
    bool m_inhibiting = false;     // an Inhibit call has not answered yet
    std::optional<uint> m_cookie;  // the inhibition currently held
};

} // namespace lu
