/*
 * Ties the engine's view to the life of a top-level window. The base class's create() calls
 * onCreate(), which starts the engine and adopts its view; messages are then offered to the engine
 * before the base class.
 */
#include "app_window.h"

#include "plugins.h"

AppWindow::AppWindow(const EngineProject &project)
    : m_project(project)
{
}

AppWindow::~AppWindow()
{
    // The base destructor can no longer reach this class's onDestroy(), so the engine is released
    // here, before the base takes down the window.
    m_viewController.reset();
}

bool AppWindow::onCreate()
{
    if (!Win32Window::onCreate())
        return false;

    RECT frame;
    GetClientRect(handle(), &frame);
    m_viewController = std::make_unique<EngineViewController>(frame.right - frame.left, frame.bottom - frame.top,
                                                              m_project);
    if (!m_viewController->engine() || !m_viewController->view())
        return false;

    registerPlugins(m_viewController->engine());
    setContent(m_viewController->viewWindow());

    // The window appears with the first frame, never as an empty frame.
    m_viewController->setNextFrameCallback([this] { ShowWindow(handle(), SW_SHOWNORMAL); });
    // The window stays hidden until a frame arrives, so one is requested.
    m_viewController->forceRedraw();
    return true;
}

void AppWindow::onDestroy()
{
    m_viewController.reset();
    Win32Window::onDestroy();
}

LRESULT AppWindow::handleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // Null while CreateWindowW() sends its first messages and again once teardown has begun.
    if (m_viewController) {
        if (const auto result = m_viewController->handleTopLevelWindowProc(hwnd, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && m_viewController)
        m_viewController->reloadSystemFonts();
    return Win32Window::handleMessage(hwnd, message, wparam, lparam);
}
