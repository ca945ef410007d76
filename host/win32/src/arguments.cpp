/*
 * Reads the process's command line as UTF-8: readArguments() splits it and passes each part after
 * the program path to toUtf8().
 */
#include "arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace {
// The longest command line Windows accepts, in UTF-16 units.
constexpr size_t kMaxTextUnits = 32767;
} // namespace

std::vector<std::string> readArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return arguments;
    // Text that fails to convert stays as an empty entry, so later arguments keep their positions.
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(split[i]));
    // The array and its strings are one block, so one LocalFree() releases them.
    LocalFree(split);
    return arguments;
}

std::string toUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    // The explicit length keeps the terminator out of the result: "é" is 1 unit and gives 2 bytes.
    const int length = static_cast<int>(wcsnlen(text, kMaxTextUnits));
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, result.data(), size, nullptr,
                                            nullptr);
    if (written == 0)
        return {};
    return result;
}
