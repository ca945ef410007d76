/*
 * Wraps the engine's C interface in one owning object. The constructor creates the engine, then
 * the controller, and keeps the engine and view handles only if both steps succeed; later calls do
 * nothing without them. Frame callbacks come back through a static function that finds the object
 * in userData.
 */
#include "engine_view_controller.h"

#include <cstdio>

EngineViewController::EngineViewController(int width, int height, const EngineProject &project)
{
    // The engine takes C strings, so these pointers borrow from project; the array itself is gone
    // when the constructor returns.
    std::vector<const char *> arguments;
    arguments.reserve(project.entryArguments().size());
    for (const std::string &argument : project.entryArguments())
        arguments.push_back(argument.c_str());

    LumoraEngineProperties properties = {};
    properties.structSize = sizeof(properties);
    properties.assetsPath = project.assetsPath().c_str();
    properties.icuDataPath = project.icuDataPath().c_str();
    properties.modulePath = project.modulePath().c_str();
    properties.entryPoint = nullptr;
    properties.entryArgumentCount = static_cast<int>(arguments.size());
    properties.entryArguments = arguments.empty() ? nullptr : arguments.data();

    LumoraEngineRef engine = LumoraEngineCreate(&properties);
    if (!engine)
        return;
    // This call takes over the engine even when it fails, so nothing here destroys it.
    m_controller = LumoraViewControllerCreate(width, height, engine);
    if (!m_controller) {
        std::fputs("Failed to create view controller.\n", stderr);
        return;
    }
    m_engine = LumoraViewControllerGetEngine(m_controller);
    m_view = LumoraViewControllerGetView(m_controller);
}

// Destroying the controller also ends the engine and the view, so their handles are not released
// separately.
EngineViewController::~EngineViewController()
{
    if (m_controller)
        LumoraViewControllerDestroy(m_controller);
}

HWND EngineViewController::viewWindow() const
{
    return m_view ? LumoraViewGetHWND(m_view) : nullptr;
}

void EngineViewController::setNextFrameCallback(std::function<void()> callback)
{
    if (!m_engine)
        return;
    m_nextFrame = std::move(callback);
    // The engine keeps a plain pointer to this object, which therefore has to stay at one address.
    LumoraEngineSetNextFrameCallback(m_engine, &EngineViewController::onNextFrame, this);
}

void EngineViewController::onNextFrame(void *userData)
{
    auto *self = static_cast<EngineViewController *>(userData);
    // Taken out first: the callback may set the next one.
    std::function<void()> callback = std::move(self->m_nextFrame);
    if (callback)
        callback();
}

void EngineViewController::forceRedraw()
{
    if (m_controller)
        LumoraViewControllerForceRedraw(m_controller);
}

void EngineViewController::reloadSystemFonts()
{
    if (m_engine)
        LumoraEngineReloadSystemFonts(m_engine);
}

std::optional<LRESULT> EngineViewController::handleTopLevelWindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                                                      LPARAM lparam)
{
    LRESULT result = 0;
    // An empty optional means not consumed; an answer of 0 still counts as consumed.
    if (m_controller && LumoraViewControllerHandleTopLevelWindowProc(m_controller, hwnd, message, wparam, lparam,
                                                                      &result))
        return result;
    return std::nullopt;
}
