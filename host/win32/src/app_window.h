// The top-level window that hosts the engine's view.
#pragma once

#include "engine_project.h"
#include "engine_view_controller.h"
#include "win32_window.h"

#include <memory>

// Closing the window releases the engine while this object lives on, so onDestroy() can run more
// than once and must tolerate that.
class AppWindow : public Win32Window {
public:
    explicit AppWindow(const EngineProject &project);
    ~AppWindow() override;

protected:
    bool onCreate() override;
    void onDestroy() override;
    LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;

private:
    EngineProject m_project;
    // Null before onCreate() and after onDestroy().
    std::unique_ptr<EngineViewController> m_viewController;
};
