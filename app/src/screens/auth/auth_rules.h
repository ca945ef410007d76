// What the sign-in and profile forms accept. A failed rule shows one dash under its field, never a sentence.
#pragma once

#include <QString>

#include <optional>

namespace lu {

inline QString fieldErrorText() { return QStringLiteral("—"); }

// None when the address is acceptable, else the field's error text. Surrounding spaces are allowed.
std::optional<QString> emailValidator(const std::optional<QString> &value);

// Empty (after trimming) or a phone number of 7 to 20 digits, spaces and hyphens with an optional leading plus.
bool phoneAcceptable(const QString &value);

// Codes are sent trimmed; the forms need exactly this many characters.
constexpr int kCodeLength = 6;
constexpr int kMinPasswordLength = 6;

} // namespace lu
