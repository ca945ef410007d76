#include "core/app_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace lu {

namespace {

qint64 area(const QRect &r)
{
    return r.isValid() ? qint64(r.width()) * r.height() : 0;
}

QString stateName(AppWindow::State state)
{
    switch (state) {
    case AppWindow::State::maximized:
        return QStringLiteral("maximized");
    case AppWindow::State::fullScreen:
        return QStringLiteral("fullscreen");
    case AppWindow::State::normal:
        break;
    }
    return QStringLiteral("normal");
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

} // namespace

QRect placeOnScreens(const QRect &saved, const QMargins &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty() || !saved.isValid())
        return saved;
    const QRect outer = saved.marginsAdded(frame);
    const QRect *best = &screens.first();
    qint64 bestArea = -1;
    for (const QRect &screen : screens) {
        if (screen.contains(outer))
            return saved;
        const qint64 shared = area(screen.intersected(outer));
        if (shared > bestArea) {
            bestArea = shared;
            best = &screen;
        }
    }
    // A screen that is now smaller takes the window shrunk; its frame stays on screen too.
    const int width = std::max(1, std::min(outer.width(), best->width()) - frame.left() - frame.right());
    const int height = std::max(1, std::min(outer.height(), best->height()) - frame.top() - frame.bottom());
    const int outerWidth = width + frame.left() + frame.right();
    const int outerHeight = height + frame.top() + frame.bottom();
    const int x = std::clamp(outer.x(), best->left(), std::max(best->left(), best->left() + best->width() - outerWidth));
    const int y = std::clamp(outer.y(), best->top(), std::max(best->top(), best->top() + best->height() - outerHeight));
    return {x + frame.left(), y + frame.top(), width, height};
}

QRect miniPlayerRect(const QRect &screen, bool rtl, int margin)
{
    const int width = std::min(std::max(320, screen.width() / 4), screen.width() - 2 * margin);
    const int height = width * 9 / 16;
    const int x = rtl ? screen.left() + margin : screen.left() + screen.width() - margin - width;
    const int y = screen.top() + screen.height() - margin - height;
    return {x, y, width, height};
}

AppWindow &AppWindow::instance()
{
    static AppWindow *window = new AppWindow(QCoreApplication::instance());
    return *window;
}

AppWindow::AppWindow(QObject *parent) : QObject(parent)
{
    // Written a moment after the last move or resize, never on every step of a drag.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(500);
    connect(&m_saveTimer, &QTimer::timeout, this, &AppWindow::save);
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppWindow::save);
}

std::unique_ptr<QSettings> AppWindow::openSettings() const
{
    if (m_settingsFile.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
}

AppWindow::State AppWindow::currentState() const
{
    if (!m_window)
        return State::normal;
    const Qt::WindowStates states = m_window->windowStates();
    if (states & Qt::WindowFullScreen)
        return State::fullScreen;
    if (states & Qt::WindowMaximized)
        return State::maximized;
    return State::normal;
}

void AppWindow::attach(QWindow *window)
{
    detach();
    m_window = window;
    if (!window)
        return;

    const auto settings = openSettings();
    const QRect saved = settings->value(geometryKey()).toRect();
    const QList<int> frame = [&] {
        QList<int> values;
        for (const QVariant &v : settings->value(frameKey()).toList())
            values.append(v.toInt());
        return values;
    }();
    if (frame.size() == 4)
        m_frame = QMargins(frame[0], frame[1], frame[2], frame[3]);
    if (saved.isValid())
        window->setGeometry(placeOnScreens(saved, m_frame, availableAreas()));
    m_normal = window->geometry();

    const QString state = settings->value(stateKey()).toString();
    if (state == stateName(State::fullScreen))
        window->showFullScreen();
    else if (state == stateName(State::maximized))
        window->showMaximized();
    else
        window->setVisible(true);
    follow();
}

void AppWindow::follow()
{
    const auto changed = [this] {
        if (!m_mini)
            m_saveTimer.start();
    };
    m_connections = {
        connect(m_window, &QWindow::xChanged, this, changed),
        connect(m_window, &QWindow::yChanged, this, changed),
        connect(m_window, &QWindow::widthChanged, this, changed),
        connect(m_window, &QWindow::heightChanged, this, changed),
        connect(m_window, &QWindow::windowStateChanged, this, [this, changed] {
            changed();
            emit stateChanged();
        }),
    };
}

void AppWindow::detach()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_saveTimer.stop();
    m_window = nullptr;
    m_mini = false;
}

void AppWindow::save()
{
    m_saveTimer.stop();
    if (!m_window)
        return;
    State state = currentState();
    if (m_mini) {
        // The small player is no place to come back to: what the window was before it is.
        state = m_before.states.testFlag(Qt::WindowFullScreen) ? State::fullScreen
                : m_before.states.testFlag(Qt::WindowMaximized) ? State::maximized
                                                                 : State::normal;
    } else if (state == State::normal) {
        // Read here rather than on each change: a window manager may report a maximised size before the state.
        m_normal = m_window->geometry();
        m_frame = m_window->frameMargins();
    }
    const auto settings = openSettings();
    settings->setValue(geometryKey(), m_normal);
    settings->setValue(frameKey(), QVariantList{m_frame.left(), m_frame.top(), m_frame.right(), m_frame.bottom()});
    settings->setValue(stateKey(), stateName(state));
}

bool AppWindow::fullScreen() const
{
    return currentState() == State::fullScreen;
}

void AppWindow::toggleFullScreen()
{
    setFullScreen(!fullScreen());
}

void AppWindow::setFullScreen(bool on)
{
    if (!m_window || m_mini || on == fullScreen())
        return;
    if (on) {
        m_maximizedBeforeFullScreen = currentState() == State::maximized;
        // Full screen fills the window's own screen: the one under its middle, even before the platform says so.
        if (QScreen *here = QGuiApplication::screenAt(m_window->geometry().center()); here && here != m_window->screen())
            m_window->setScreen(here);
        m_window->showFullScreen();
    } else if (m_maximizedBeforeFullScreen) {
        m_window->showMaximized();
    } else {
        m_window->showNormal();
    }
}

void AppWindow::enterMini(bool rtl)
{
    if (!m_window || m_mini)
        return;
    if (currentState() == State::normal)
        m_normal = m_window->geometry();
    m_before = {m_window->geometry(), m_window->windowStates(), m_window->flags()};
    QScreen *screen = QGuiApplication::screenAt(m_window->geometry().center());
    if (!screen)
        screen = m_window->screen();
    // Said first: the page lays out for the small player before the window shrinks, and takes the state changes
    // that follow for what they are.
    m_mini = true;
    emit miniChanged();
    // Flags change on a hidden window: every window manager reads them again when it is shown. Hiding the one
    // window for that moment must not end the program.
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_window->setVisible(false);
    m_window->setWindowStates(Qt::WindowNoState);
    m_window->setFlags(m_before.flags | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setGeometry(miniPlayerRect(screen ? screen->availableGeometry() : m_before.geometry, rtl));
    m_window->setVisible(true);
    QGuiApplication::setQuitOnLastWindowClosed(quits);
    fitScene();
    m_window->requestActivate();
}

void AppWindow::fitScene()
{
    // A size set while the window is hidden reaches the platform without a resize event, and that event is what
    // lays the scene out: the scene would keep its old size, its middle outside the small window.
    QResizeEvent resized(m_window->size(), m_window->size());
    QCoreApplication::sendEvent(m_window, &resized);
}

void AppWindow::leaveMini()
{
    if (!m_window || !m_mini)
        return;
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_window->setVisible(false);
    m_window->setFlags(m_before.flags);
    // Maximised or full screen: the normal place underneath first, so leaving that state later lands there.
    const bool filled = m_before.states.testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen);
    m_window->setGeometry(filled ? m_normal : m_before.geometry);
    Qt::WindowStates states = m_before.states;
    states.setFlag(Qt::WindowMinimized, false);
    m_window->setWindowStates(states);
    m_window->setVisible(true);
    QGuiApplication::setQuitOnLastWindowClosed(quits);
    fitScene();
    m_window->requestActivate();
    m_mini = false;
    emit miniChanged();
}

} // namespace lu
