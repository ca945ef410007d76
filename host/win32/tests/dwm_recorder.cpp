// A dwmapi.dll for tests: records what the host asks of the desktop window manager, which Wine accepts
// without showing. Placed beside the program and preferred over the system's with WINEDLLOVERRIDES.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND window, DWORD attribute,
                                                                      LPCVOID value, DWORD size)
{
    char path[1024];
    const DWORD n = GetEnvironmentVariableA("LUMORA_STANDIN_REPORT", path, sizeof(path));
    if (n == 0 || n >= sizeof(path))
        return S_OK;
    if (FILE *file = std::fopen(path, "ab")) {
        const unsigned long shown = size == sizeof(DWORD) && value ? *static_cast<const DWORD *>(value) : ~0ul;
        std::fprintf(file, "dwm attribute=%lu value=%lu size=%lu top_level=%d title_lumora=%d\n", attribute, shown,
                     size, GetAncestor(window, GA_ROOT) == window && GetParent(window) == nullptr,
                     [&] {
                         wchar_t title[32] = {};
                         GetWindowTextW(window, title, 32);
                         return lstrcmpW(title, L"Lumora") == 0;
                     }());
        std::fclose(file);
    }
    return S_OK;
}
