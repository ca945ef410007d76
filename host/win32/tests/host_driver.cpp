// Drives the host program inside Wine for the tests: prepares the registry, starts the program with an exact
// UTF-16 command line, and pokes its window the way the system and the user would. Steps run in order:
//   dpi=N            the system DPI ("LogPixels") for programs started afterwards
//   light=N|none     the current user's "AppsUseLightTheme", or no such value
//   run=TAIL         start lumora.exe beside this driver with TAIL after the program name; \uXXXX in TAIL
//                    is one UTF-16 unit, so unpaired surrogates can be sent
//   shown            wait until the program's window is visible, print "shown"
//   theme=N          set "AppsUseLightTheme" and send the colourisation-changed message
//   probe=N          send the engine's probe message with N, print "probe=<result>"
//   fontchange       send the font-change message
//   close            post the close message
//   exit             wait for the program to end, print "exit=<code>"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kTimeoutMs = 30000;

PROCESS_INFORMATION g_process = {};

[[noreturn]] void fail(const char *what)
{
    std::printf("driver-error %s (%lu)\n", what, GetLastError());
    std::fflush(stdout);
    if (g_process.hProcess)
        TerminateProcess(g_process.hProcess, 99);
    std::exit(2);
}

std::wstring decode(const wchar_t *text)
{
    std::wstring out;
    for (const wchar_t *p = text; *p; ++p) {
        if (p[0] == L'\\' && p[1] == L'u' && wcslen(p) >= 6) {
            out += static_cast<wchar_t>(wcstoul(std::wstring(p + 2, 4).c_str(), nullptr, 16));
            p += 5;
        } else {
            out += *p;
        }
    }
    return out;
}

void setDword(HKEY root, const wchar_t *key, const wchar_t *name, DWORD value)
{
    if (RegSetKeyValueW(root, key, name, REG_DWORD, &value, sizeof(value)) != ERROR_SUCCESS)
        fail("registry write");
}

constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void setLightTheme(const std::wstring &value)
{
    if (value == L"none") {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kThemeKey, L"AppsUseLightTheme");
        return;
    }
    setDword(HKEY_CURRENT_USER, kThemeKey, L"AppsUseLightTheme", wcstoul(value.c_str(), nullptr, 10));
}

struct Search {
    DWORD processId;
    HWND found;
};

HWND programWindow()
{
    Search search = {g_process.dwProcessId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto *s = reinterpret_cast<Search *>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t title[32] = {};
            GetWindowTextW(window, title, 32);
            if (owner == s->processId && lstrcmpW(title, L"Lumora") == 0) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND waitShown()
{
    const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
    while (GetTickCount64() < deadline) {
        HWND window = programWindow();
        if (window && IsWindowVisible(window))
            return window;
        if (WaitForSingleObject(g_process.hProcess, 20) == WAIT_OBJECT_0)
            fail("program ended before showing its window");
    }
    fail("window not shown in time");
}

HWND window()
{
    HWND found = programWindow();
    if (!found)
        fail("no window");
    return found;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program = self;
    program = program.substr(0, program.find_last_of(L'\\') + 1) + L"lumora.exe";

    for (int i = 1; i < argc; ++i) {
        const std::wstring step = argv[i];
        const auto eq = step.find(L'=');
        const std::wstring name = step.substr(0, eq);
        const std::wstring value = eq == std::wstring::npos ? L"" : step.substr(eq + 1);

        if (name == L"dpi") {
            setDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", wcstoul(value.c_str(), nullptr, 10));
        } else if (name == L"light") {
            setLightTheme(value);
        } else if (name == L"run") {
            std::wstring commandLine = L"\"" + program + L"\" " + decode(value.c_str());
            STARTUPINFOW startup = {};
            startup.cb = sizeof(startup);
            if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &g_process))
                fail("start");
        } else if (name == L"shown") {
            waitShown();
            std::printf("shown\n");
        } else if (name == L"theme") {
            setLightTheme(value);
            SendMessageW(window(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        } else if (name == L"probe") {
            const UINT probe = RegisterWindowMessageW(L"LumoraStandInProbe");
            const LRESULT result = SendMessageW(window(), probe, wcstoul(value.c_str(), nullptr, 10), 0);
            std::printf("probe=%lld\n", static_cast<long long>(result));
        } else if (name == L"fontchange") {
            SendMessageW(window(), WM_FONTCHANGE, 0, 0);
        } else if (name == L"close") {
            PostMessageW(window(), WM_CLOSE, 0, 0);
        } else if (name == L"exit") {
            if (WaitForSingleObject(g_process.hProcess, kTimeoutMs) != WAIT_OBJECT_0)
                fail("program did not end in time");
            DWORD code = 0;
            GetExitCodeProcess(g_process.hProcess, &code);
            std::printf("exit=%lu\n", code);
        } else {
            fail("unknown step");
        }
        std::fflush(stdout);
    }
    return 0;
}
