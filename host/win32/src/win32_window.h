// A top-level Win32 window that hosts one child window, with DPI-aware placement and a caption that
// follows the system's light or dark app mode.
#pragma once

#include <windows.h>

#include <string>

class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window, hidden, at `origin` with `size` in logical pixels scaled for the monitor
    // nearest to the origin. False when the window could not be created or onCreate() refused.
    bool create(const std::wstring &title, Point origin, Size size);
    // Releases what onCreate() set up and destroys the window; the last object unregisters the class.
    void destroy();

    void setContent(HWND child);
    HWND handle() const { return m_handle; }
    HWND child() const { return m_child; }
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }
    bool quitOnClose() const { return m_quitOnClose; }

protected:
    virtual LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool onCreate();
    virtual void onDestroy();

private:
    friend class WindowClassRegistrar;
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static Win32Window *fromHandle(HWND hwnd) noexcept;

    HWND m_handle = nullptr;
    HWND m_child = nullptr;
    bool m_quitOnClose = false;
};

// Sets the caption's immersive dark mode from the current user's "AppsUseLightTheme"; leaves the caption
// alone when that value cannot be read.
void applyTitleBarTheme(HWND window);
