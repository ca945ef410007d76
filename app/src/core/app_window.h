// The one window's place and state: remembered between runs and brought back whole onto a screen that exists,
// full screen on the screen the window is on, and the small always-on-top player the same window becomes.
#pragma once

#include "core/holders.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;
class QSettings;

namespace lu {

// Where a window with client area `saved` and frame `frame` goes, given the screens' available areas: unchanged
// when it lies whole on one of them; otherwise onto the screen it overlaps most (the first when it overlaps
// none), shrunk to fit that screen and moved inside it.
QRect placeOnScreens(const QRect &saved, const QMargins &frame, const QList<QRect> &screens);

// The small player: 16:9, a quarter of the screen's width (no smaller than 320 px), in the bottom corner of the
// reading end, `margin` px from the edges.
QRect miniPlayerRect(const QRect &screen, bool rtl, int margin = 24);

class AppWindow : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AppWindow)
    QML_SINGLETON
    Q_PROPERTY(bool mini READ mini NOTIFY miniChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY stateChanged)

public:
    enum class State { normal, maximized, fullScreen };

    static AppWindow &instance();
    static AppWindow *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<AppWindow>(); }

    // Settings keys, under the user's preferences store (or the file given).
    static QString geometryKey() { return QStringLiteral("window/geometry"); }
    static QString frameKey() { return QStringLiteral("window/frame"); }
    static QString stateKey() { return QStringLiteral("window/state"); }

    // Empty: the user's preferences store. Set before attach().
    void setSettingsFile(QString file) { m_settingsFile = std::move(file); }
    // How long after the last move or resize the place is written.
    void setSaveDelayMs(int ms) { m_saveTimer.setInterval(ms); }

    // Puts the window where it was last time (whole, on a screen that exists), shows it in the state it had, and
    // follows it from then on. Without a remembered place the window keeps the one it was created with.
    void attach(QWindow *window);
    // Stops following (the window goes).
    void detach();
    QWindow *window() const { return m_window; }

    bool fullScreen() const;
    Q_INVOKABLE void toggleFullScreen();
    // Full screen on the screen the window is on (or back to the state it had before).
    Q_INVOKABLE void setFullScreen(bool on);

    bool mini() const { return m_mini; }
    // Shrinks the window to the small frameless always-on-top player in a corner of its current screen.
    Q_INVOKABLE void enterMini(bool rtl = false);
    // Back to exactly the place, state and flags it had before.
    Q_INVOKABLE void leaveMini();

    // Writes the place now (the window closes, or the program ends).
    void save();

signals:
    void miniChanged();
    void stateChanged();

private:
    explicit AppWindow(QObject *parent);
    std::unique_ptr<QSettings> openSettings() const;
    void follow();
    void fitScene();
    State currentState() const;

    QPointer<QWindow> m_window;
    QString m_settingsFile;
    QTimer m_saveTimer;
    // The last place the window had while neither maximised, full screen nor mini.
    QRect m_normal;
    QMargins m_frame;
    // Maximised when it went full screen, to come back to.
    bool m_maximizedBeforeFullScreen = false;

    bool m_mini = false;
    struct Before {
        QRect geometry;
        Qt::WindowStates states;
        Qt::WindowFlags flags;
    } m_before;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace lu
