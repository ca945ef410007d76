// A stand-in for the engine DLL, in plain Win32, for running the host where the real engine cannot be built.
// It implements the whole C interface: a child window it paints, a first frame produced from the message
// loop, and a report of what the host handed it and did to it, written to the file named by
// LUMORA_STANDIN_REPORT. LUMORA_STANDIN_FAIL=engine or =view makes that step fail.
#define LUMORA_ENGINE_IMPLEMENTATION
#include "lumora_engine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct LumoraMessengerOpaque {
    int unused;
};

struct LumoraPluginRegistrarOpaque {
    LumoraMessengerOpaque messenger;
};

// Keeps its own copies of the project's strings, so the host's need not outlive
// LumoraEngineCreate().
struct LumoraEngineOpaque {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring modulePath;
    std::vector<std::string> arguments;
    LumoraNextFrameCallback nextFrame = nullptr;
    void *nextFrameData = nullptr;
    // Keyed by plugin name. Map nodes do not move, so a registrar's address stays valid while
    // others are added.
    std::map<std::string, LumoraPluginRegistrarOpaque> registrars;
};

struct LumoraViewOpaque {
    HWND window = nullptr;
};

struct LumoraViewControllerOpaque {
    LumoraEngineOpaque *engine = nullptr;
    LumoraViewOpaque view;
    HBITMAP frame = nullptr;
    int frames = 0;
};

namespace {

constexpr wchar_t kViewClass[] = L"LumoraStandInView";
// Drawing is requested by posting this message, so it runs from the message loop and not inside
// the caller.
constexpr UINT kRenderMessage = WM_APP + 1;

std::string environment(const char *name)
{
    char buffer[1024];
    const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
    // On success n leaves out the terminator, but when the buffer is too small it is the size
    // needed. A value of up to 1023 bytes therefore passes, and a longer one reads as unset.
    return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

void report(const char *format, ...)
{
    const std::string path = environment("LUMORA_STANDIN_REPORT");
    if (path.empty())
        return;
    // Opened and closed for each line, so finished lines can be read while the process runs and
    // survive its sudden end. Binary mode keeps the line end a single line feed.
    FILE *file = std::fopen(path.c_str(), "ab");
    if (!file)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
}

std::string utf8(const std::wstring &text)
{
    // The first call measures and the second fills. The length is explicit, so no terminator is
    // counted, and empty text gives size 0 and an empty result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Arguments are reported byte for byte, so the test sees exactly what crossed the interface.
std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: byte 0xc3 gives 12 and 3, so "c3", where a negative char would
    // index before the table.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    // A dash keeps the field present in the report for an empty argument.
    return out.empty() ? "-" : out;
}

bool failing(const char *step)
{
    return environment("LUMORA_STANDIN_FAIL") == step;
}

RECT rectIn(HWND window, HWND parent)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // A RECT is laid out as two POINTs, so one call moves both corners from screen to the parent's
    // client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

// The window's DPI awareness: 0 unaware, 1 system aware, 2 per monitor; -1 when the system cannot tell.
int dpiAwareness(HWND window)
{
    using GetContextFn = DPI_AWARENESS_CONTEXT(WINAPI *)(HWND);
    using AwarenessFn = DPI_AWARENESS(WINAPI *)(DPI_AWARENESS_CONTEXT);
    // user32 is already loaded in a process that has windows, so no reference is taken or
    // released. Both functions are looked up by name, as older systems lack them.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto getContext = reinterpret_cast<GetContextFn>(
        reinterpret_cast<void *>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    auto awareness = reinterpret_cast<AwarenessFn>(
        reinterpret_cast<void *>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    return getContext && awareness ? static_cast<int>(awareness(getContext(window))) : -1;
}

// Draws the next frame off screen, as a real renderer would whether or not the window is visible yet,
// then tells the host once.
void render(LumoraViewControllerOpaque *controller)
{
    HWND view = controller->view.window;
    RECT client;
    GetClientRect(view, &client);
    HDC screen = GetDC(view);
    HDC memory = CreateCompatibleDC(screen);
    // Both places that select this bitmap restore the previous object afterwards, so it is in no
    // device context now and can be deleted.
    if (controller->frame)
        DeleteObject(controller->frame);
    // Made compatible with the window's context: a fresh memory context holds a monochrome bitmap
    // and would give a monochrome frame.
    controller->frame = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ previous = SelectObject(memory, controller->frame);
    HBRUSH background = CreateSolidBrush(RGB(0x14, 0x14, 0x14));
    FillRect(memory, &client, background);
    DeleteObject(background);
    SetTextColor(memory, RGB(0xE5, 0x09, 0x14));
    SetBkMode(memory, TRANSPARENT);
    DrawTextW(memory, L"Lumora", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(view, screen);
    ++controller->frames;

    LumoraEngineOpaque *engine = controller->engine;
    LumoraNextFrameCallback callback = engine->nextFrame;
    if (!callback)
        return;
    // Cleared before the call, so this callback fires once and one that it registers waits for the
    // next frame.
    engine->nextFrame = nullptr;
    HWND top = GetAncestor(view, GA_ROOT);
    // Sampled on both sides of the callback to show whether the host reveals its window there: 0
    // then 1 for a window hidden until now.
    const bool visibleBefore = IsWindowVisible(top) != FALSE;
    callback(engine->nextFrameData);
    const bool visibleAfter = IsWindowVisible(top) != FALSE;

    RECT window;
    GetWindowRect(top, &window);
    RECT topClient;
    GetClientRect(top, &topClient);
    // Measured in the top window's client coordinates, so a child that fills it reports 0 0 and
    // the client size.
    const RECT child = rectIn(view, top);
    report("frame %d visible_before=%d visible_after=%d parent_is_top=%d awareness=%d", controller->frames, visibleBefore,
           visibleAfter, GetParent(view) == top, dpiAwareness(top));
    report("window %ld %ld %ld %ld", window.left, window.top, window.right - window.left, window.bottom - window.top);
    report("client %ld %ld", topClient.right, topClient.bottom);
    report("child %ld %ld %ld %ld", child.left, child.top, child.right - child.left, child.bottom - child.top);
}

LRESULT CALLBACK viewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null while CreateWindowExW() runs and after LumoraViewControllerDestroy() clears it;
    // messages then draw nothing.
    auto *controller = reinterpret_cast<LumoraViewControllerOpaque *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case kRenderMessage:
        if (controller)
            render(controller);
        return 0;
    case WM_SIZE:
        if (controller)
            PostMessageW(hwnd, kRenderMessage, 0, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint() and EndPaint() run even without a frame; otherwise the area stays invalid
        // and WM_PAINT keeps coming.
        HDC dc = BeginPaint(hwnd, &paint);
        if (controller && controller->frame) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ previous = SelectObject(memory, controller->frame);
            RECT client;
            GetClientRect(hwnd, &client);
            BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, previous);
            DeleteDC(memory);
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The DLL's own handle, which ties the view class and window to this module rather than to the
// executable.
HINSTANCE g_module = nullptr;

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

// Asks shcore for the monitor's DPI, falls back to the screen's, and returns 96 if both give 0, so
// the host's scale never becomes zero.
UINT LumoraEngineGetDpiForMonitor(HMONITOR monitor)
{
    UINT dpi = 0;
    using GetDpiFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiFn>(reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiY = 0;
        if (!getDpi || getDpi(monitor, 0 /* effective */, &dpi, &dpiY) != S_OK)
            dpi = 0;
        FreeLibrary(shcore);
    }
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    report("dpi %u", dpi);
    return dpi ? dpi : 96;
}

LumoraEngineRef LumoraEngineCreate(const LumoraEngineProperties *properties)
{
    // A smaller structSize means that the caller's structure may lack fields read below.
    if (!properties || properties->structSize < sizeof(LumoraEngineProperties))
        return nullptr;
    if (failing("engine")) {
        report("engine failed");
        return nullptr;
    }
    auto *engine = new LumoraEngineOpaque;
    engine->assetsPath = properties->assetsPath ? properties->assetsPath : L"";
    engine->icuDataPath = properties->icuDataPath ? properties->icuDataPath : L"";
    engine->modulePath = properties->modulePath ? properties->modulePath : L"";
    // With a count of 0 the array is not touched, so it may be null.
    for (int i = 0; i < properties->entryArgumentCount; ++i)
        engine->arguments.emplace_back(properties->entryArguments[i]);
    report("project assets=%s icu=%s module=%s entry=%s", utf8(engine->assetsPath).c_str(),
           utf8(engine->icuDataPath).c_str(), utf8(engine->modulePath).c_str(),
           properties->entryPoint ? properties->entryPoint : "-");
    for (const std::string &argument : engine->arguments)
        report("arg %s", hex(argument).c_str());
    return engine;
}

bool LumoraEngineDestroy(LumoraEngineRef engine)
{
    if (!engine)
        return false;
    report("engine destroyed");
    delete engine;
    return true;
}

LumoraPluginRegistrarRef LumoraEngineGetPluginRegistrar(LumoraEngineRef engine, const char *pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    report("registrar %s", pluginName);
    // The registrar is created on the first request; the same name then gets the same pointer
    // until the engine is destroyed.
    return &engine->registrars[pluginName];
}

LumoraMessengerRef LumoraPluginRegistrarGetMessenger(LumoraPluginRegistrarRef registrar)
{
    return registrar ? &registrar->messenger : nullptr;
}

void LumoraEngineReloadSystemFonts(LumoraEngineRef engine)
{
    if (engine)
        report("fonts reloaded");
}

void LumoraEngineSetNextFrameCallback(LumoraEngineRef engine, LumoraNextFrameCallback callback, void *userData)
{
    if (!engine)
        return;
    // There is one slot: a new callback replaces a pending one, and null cancels it.
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
}

void LumoraEngineResyncOutputStreams(void)
{
    std::fflush(stdout);
    std::fflush(stderr);
}

LumoraViewControllerRef LumoraViewControllerCreate(int width, int height, LumoraEngineRef engine)
{
    if (!engine)
        return nullptr;
    // From here on this function owns the engine: the failure paths below destroy it, so the
    // caller must not.
    if (failing("view")) {
        report("view failed");
        LumoraEngineDestroy(engine);
        return nullptr;
    }

    static bool registered = false;
    if (!registered) {
        WNDCLASSW viewClass = {};
        viewClass.lpfnWndProc = viewProc;
        viewClass.hInstance = g_module;
        viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        viewClass.lpszClassName = kViewClass;
        RegisterClassW(&viewClass);
        registered = true;
    }

    auto *controller = new LumoraViewControllerOpaque;
    controller->engine = engine;
    // Parked under the message-only parent until the host adopts it.
    controller->view.window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                                              height, HWND_MESSAGE, nullptr, g_module, nullptr);
    if (!controller->view.window) {
        delete controller;
        LumoraEngineDestroy(engine);
        return nullptr;
    }
    // Set only after creation, so a WM_SIZE sent while creating queues no frame; the first comes
    // from a later resize or a forced redraw.
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    report("view-size %d %d", width, height);
    return controller;
}

void LumoraViewControllerDestroy(LumoraViewControllerRef controller)
{
    if (!controller)
        return;
    report("view destroyed");
    // Detached first, so messages sent during DestroyWindow() cannot reach a controller that is
    // being taken apart. The engine goes before the controller, which holds the pointer to it.
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, 0);
    DestroyWindow(controller->view.window);
    if (controller->frame)
        DeleteObject(controller->frame);
    LumoraEngineDestroy(controller->engine);
    delete controller;
}

LumoraEngineRef LumoraViewControllerGetEngine(LumoraViewControllerRef controller)
{
    return controller ? controller->engine : nullptr;
}

LumoraViewRef LumoraViewControllerGetView(LumoraViewControllerRef controller)
{
    // Points into the controller, so the view handle ends with it.
    return controller ? &controller->view : nullptr;
}

void LumoraViewControllerForceRedraw(LumoraViewControllerRef controller)
{
    // Returns without drawing; the frame and its callback come when the host's message loop runs.
    if (controller)
        PostMessageW(controller->view.window, kRenderMessage, 0, 0);
}

bool LumoraViewControllerHandleTopLevelWindowProc(LumoraViewControllerRef controller, HWND hwnd, UINT message,
                                                  WPARAM wparam, LPARAM lparam, LRESULT *result)
{
    (void)hwnd;
    (void)lparam;
    // A registered name gives the same number to each program that asks in the session, so a test
    // in another process can send it.
    static const UINT probe = RegisterWindowMessageW(L"LumoraStandInProbe");
    // Other messages are declined and leave result untouched. For the probe, a wparam of 41 gives
    // the answer 42.
    if (!controller || message != probe)
        return false;
    // Lets a test see that the host offers its window's messages to the engine and returns its answer.
    *result = static_cast<LRESULT>(wparam) + 1;
    report("probe %llu", static_cast<unsigned long long>(wparam));
    return true;
}

HWND LumoraViewGetHWND(LumoraViewRef view)
{
    return view ? view->window : nullptr;
}
