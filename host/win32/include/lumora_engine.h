// The C interface of the UI engine DLL (lumora_engine.dll) that the Windows host program calls.
// The engine owns the application module and its window; the host owns the top-level window and the
// message loop. Everything that crosses is plain C so that host and engine may be built by different
// compilers.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#ifdef LUMORA_ENGINE_IMPLEMENTATION
#define LUMORA_ENGINE_EXPORT __declspec(dllexport)
#else
#define LUMORA_ENGINE_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LumoraEngineOpaque *LumoraEngineRef;
typedef struct LumoraViewControllerOpaque *LumoraViewControllerRef;
typedef struct LumoraViewOpaque *LumoraViewRef;
typedef struct LumoraPluginRegistrarOpaque *LumoraPluginRegistrarRef;
typedef struct LumoraMessengerOpaque *LumoraMessengerRef;

// What an engine is started with. Paths are UTF-16 and relative to the executable's directory;
// the arguments are UTF-8 and do not include the program path.
typedef struct {
    size_t structSize;               // sizeof(LumoraEngineProperties), for later additions
    const wchar_t *assetsPath;
    const wchar_t *icuDataPath;
    const wchar_t *modulePath;
    const char *entryPoint;          // NULL: the module's default entry
    int entryArgumentCount;
    const char *const *entryArguments;
} LumoraEngineProperties;

typedef void (*LumoraNextFrameCallback)(void *userData);

// DPI of a monitor (96 when the system cannot tell).
LUMORA_ENGINE_EXPORT UINT LumoraEngineGetDpiForMonitor(HMONITOR monitor);

// An engine for the project, not yet running; NULL when it cannot be created.
LUMORA_ENGINE_EXPORT LumoraEngineRef LumoraEngineCreate(const LumoraEngineProperties *properties);
// Destroys an engine that no view controller owns. Returns false when the engine was not running.
LUMORA_ENGINE_EXPORT bool LumoraEngineDestroy(LumoraEngineRef engine);

LUMORA_ENGINE_EXPORT LumoraPluginRegistrarRef LumoraEngineGetPluginRegistrar(LumoraEngineRef engine,
                                                                             const char *pluginName);
LUMORA_ENGINE_EXPORT LumoraMessengerRef LumoraPluginRegistrarGetMessenger(LumoraPluginRegistrarRef registrar);

LUMORA_ENGINE_EXPORT void LumoraEngineReloadSystemFonts(LumoraEngineRef engine);
// Calls `callback` once, after the next frame has been drawn.
LUMORA_ENGINE_EXPORT void LumoraEngineSetNextFrameCallback(LumoraEngineRef engine, LumoraNextFrameCallback callback,
                                                           void *userData);
// Points the engine's buffered output at the process's current standard streams (after a console was attached).
LUMORA_ENGINE_EXPORT void LumoraEngineResyncOutputStreams(void);

// Takes ownership of `engine`, starts it and creates its view of `width` x `height` physical pixels.
// NULL when the engine cannot be started; the engine is destroyed in that case.
LUMORA_ENGINE_EXPORT LumoraViewControllerRef LumoraViewControllerCreate(int width, int height, LumoraEngineRef engine);
// Destroys the view and the engine it owns.
LUMORA_ENGINE_EXPORT void LumoraViewControllerDestroy(LumoraViewControllerRef controller);
LUMORA_ENGINE_EXPORT LumoraEngineRef LumoraViewControllerGetEngine(LumoraViewControllerRef controller);
LUMORA_ENGINE_EXPORT LumoraViewRef LumoraViewControllerGetView(LumoraViewControllerRef controller);
LUMORA_ENGINE_EXPORT void LumoraViewControllerForceRedraw(LumoraViewControllerRef controller);
// Offers a message of the top-level window to the engine. Returns true when the engine consumed it;
// `result` then holds what the window procedure must return.
LUMORA_ENGINE_EXPORT bool LumoraViewControllerHandleTopLevelWindowProc(LumoraViewControllerRef controller, HWND hwnd,
                                                                      UINT message, WPARAM wparam, LPARAM lparam,
                                                                      LRESULT *result);

LUMORA_ENGINE_EXPORT HWND LumoraViewGetHWND(LumoraViewRef view);

#ifdef __cplusplus
}
#endif
