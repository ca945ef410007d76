/*
 * Builds the engine's paths by appending fixed names: "data" gives "data\assets".
 */
#include "engine_project.h"

EngineProject::EngineProject(const std::wstring &baseFolder)
    : m_assetsPath(baseFolder + L"\\assets")
    , m_icuDataPath(baseFolder + L"\\icudtl.dat")
    , m_modulePath(baseFolder + L"\\app.dll")
{
}
