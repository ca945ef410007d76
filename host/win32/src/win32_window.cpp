/*
 * Runs the life of a top-level window and routes its messages to the object behind it. create()
 * registers the shared class on first use and passes the object to CreateWindowW(); windowProc()
 * stores it with the window at WM_NCCREATE, and later messages reach the virtual handleMessage().
 * destroy() and WM_DESTROY lead into each other, so teardown has to bear running twice. A count of
 * live objects decides when the class is unregistered.
 */
#include "win32_window.h"

#include "lumora_engine.h"
#include "resource.h"

#include <dwmapi.h>

namespace {

constexpr const wchar_t kWindowClassName[] = L"LUMORA_HOST_WINDOW";

// Not in every SDK's headers: the attribute that gives a window the dark caption.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

constexpr const wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Process-wide, used from the UI thread only.
int g_liveWindowCount = 0;

// Windows without it draw their non-client area unscaled; older systems lack it, so it is looked up by name.
void enableNonClientDpiScaling(HWND hwnd)
{
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableFn = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableFn>(reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(hwnd);
    FreeLibrary(user32);
}

} // namespace

class WindowClassRegistrar {
public:
    static WindowClassRegistrar &instance()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    const wchar_t *windowClass()
    {
        if (!m_registered) {
            WNDCLASSW windowClass = {};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = &Win32Window::windowProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = kWindowClassName;
            RegisterClassW(&windowClass);
            m_registered = true;
        }
        return kWindowClassName;
    }

    void unregisterWindowClass()
    {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        // Lets a later create() register the class again.
        m_registered = false;
    }

private:
    bool m_registered = false;
};

void applyTitleBarTheme(HWND window)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr,
                                        &light, &size);
    if (status != ERROR_SUCCESS)
        return;
    // The value 0 means that apps use the dark theme, so it maps to TRUE; 1 maps to FALSE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

Win32Window::Win32Window()
{
    ++g_liveWindowCount;
}

Win32Window::~Win32Window()
{
    // Counted down first, so that destroy() sees 0 for the last object and unregisters the class.
    --g_liveWindowCount;
    destroy();
}

bool Win32Window::create(const std::wstring &title, Point origin, Size size)
{
    // Drops the window of an earlier call, so create() can be repeated on one object.
    destroy();

    const wchar_t *windowClass = WindowClassRegistrar::instance().windowClass();

    const POINT target = {origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // 96 DPI is a scale of 1; at 144 DPI the scale is 1.5, and 1280 x 720 becomes 1920 x 1080.
    const double scale = LumoraEngineGetDpiForMonitor(monitor) / 96.0;

    HWND window = CreateWindowW(windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, static_cast<int>(origin.x * scale),
                                static_cast<int>(origin.y * scale), static_cast<int>(size.width * scale),
                                static_cast<int>(size.height * scale), nullptr, nullptr, GetModuleHandleW(nullptr),
                                this);
    if (!window)
        return false;

    applyTitleBarTheme(window);
    // On false the window still exists; destroy() or the destructor removes it.
    return onCreate();
}

void Win32Window::destroy()
{
    // Runs before DestroyWindow(), so an override can release things that need the window.
    onDestroy();
    if (m_handle) {
        DestroyWindow(m_handle);
        m_handle = nullptr;
    }
    if (g_liveWindowCount == 0)
        WindowClassRegistrar::instance().unregisterWindowClass();
}

void Win32Window::setContent(HWND child)
{
    m_child = child;
    // The child may come from another parent; MoveWindow() below works in this window's client
    // coordinates only after the change.
    SetParent(child, m_handle);
    RECT frame;
    GetClientRect(m_handle, &frame);
    MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(child);
}

bool Win32Window::onCreate()
{
    return true;
}

void Win32Window::onDestroy()
{
}

Win32Window *Win32Window::fromHandle(HWND hwnd) noexcept
{
    return reinterpret_cast<Win32Window *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Window::windowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // This message carries the object pointer; anything earlier goes to DefWindowProcW().
    // Non-client scaling has to be switched on during it, and DefWindowProcW() must still answer
    // it, or creation stops.
    if (message == WM_NCCREATE) {
        auto *createStruct = reinterpret_cast<CREATESTRUCTW *>(lparam);
        auto *window = static_cast<Win32Window *>(createStruct->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        enableNonClientDpiScaling(hwnd);
        window->m_handle = hwnd;
    } else if (Win32Window *window = fromHandle(hwnd)) {
        return window->handleMessage(hwnd, message, wparam, lparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Windows is already destroying the window; clearing the handle keeps destroy() from
        // calling DestroyWindow() again. Child windows still exist at this point, so onDestroy()
        // can take them down in order.
        m_handle = nullptr;
        destroy();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Windows suggests a rectangle already scaled for the new DPI; the WM_SIZE that follows a
        // changed size refits the child.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE:
        if (m_child) {
            RECT frame;
            GetClientRect(hwnd, &frame);
            MoveWindow(m_child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;

    case WM_ACTIVATE:
        // The default handling would give the keyboard to the frame window instead of the child.
        if (m_child)
            SetFocus(m_child);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
