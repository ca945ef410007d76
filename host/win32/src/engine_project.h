// What the engine is started with: the asset folder, the ICU data file and the application module,
// all relative to the executable's directory, and the module's arguments in UTF-8.
#pragma once

#include <string>
#include <vector>

class EngineProject {
public:
    explicit EngineProject(const std::wstring &baseFolder);

    const std::wstring &assetsPath() const { return m_assetsPath; }
    const std::wstring &icuDataPath() const { return m_icuDataPath; }
    const std::wstring &modulePath() const { return m_modulePath; }

    void setEntryArguments(std::vector<std::string> arguments) { m_entryArguments = std::move(arguments); }
    const std::vector<std::string> &entryArguments() const { return m_entryArguments; }

private:
    std::wstring m_assetsPath;
    std::wstring m_icuDataPath;
    std::wstring m_modulePath;
    std::vector<std::string> m_entryArguments;
};
