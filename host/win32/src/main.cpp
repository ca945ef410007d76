// The Windows program: one top-level window hosting the engine's view, and the message loop.
#include "app_window.h"
#include "arguments.h"
#include "console.h"
#include "engine_project.h"

#include <objbase.h>
#include <windows.h>

#include <cstdlib>
#include <memory>

int APIENTRY wWinMain(HINSTANCE instance, HINSTANCE previous, wchar_t *commandLine, int showCommand)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)showCommand;

    // A GUI program has no console; under a debugger without one, open one so output is seen.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        attachDebugConsole();

    // Pickers, links and other shell services the engine uses need an apartment on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project(L"data");
    project.setEntryArguments(readArguments());

    auto window = std::make_unique<AppWindow>(project);
    if (!window->create(L"Lumora", {10, 10}, {1280, 720})) {
        window.reset();
        return EXIT_FAILURE;
    }
    window->setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
