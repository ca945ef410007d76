#pragma once

#include <string>
#include <vector>

// The process's arguments after the program path, split by the Windows rules and converted to UTF-8.
std::vector<std::string> readArguments();

// UTF-16 to UTF-8; invalid text (an unpaired surrogate, say) and no text give "".
std::string toUtf8(const wchar_t *text);
