// Owns the engine's view controller, and through it the engine and its view.
#pragma once

#include "engine_project.h"
#include "lumora_engine.h"

#include <functional>
#include <memory>
#include <optional>

class EngineViewController {
public:
    // Creates and starts the engine for `project` with a view of `width` x `height` physical pixels.
    // engine() or view() is null when that failed.
    EngineViewController(int width, int height, const EngineProject &project);
    ~EngineViewController();
    EngineViewController(const EngineViewController &) = delete;
    EngineViewController &operator=(const EngineViewController &) = delete;

    LumoraEngineRef engine() const { return m_engine; }
    LumoraViewRef view() const { return m_view; }
    HWND viewWindow() const;

    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();
    void reloadSystemFonts();
    // The engine's answer when it consumed the message.
    std::optional<LRESULT> handleTopLevelWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    static void onNextFrame(void *userData);

    LumoraViewControllerRef m_controller = nullptr;
    LumoraEngineRef m_engine = nullptr;
    LumoraViewRef m_view = nullptr;
    std::function<void()> m_nextFrame;
};
