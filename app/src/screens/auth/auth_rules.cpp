/*
 * Tests e-mail addresses and phone numbers by pattern on their trimmed text.
 */
#include "auth_rules.h"

#include <QRegularExpression>

namespace lu {

std::optional<QString> emailValidator(const std::optional<QString> &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!value)
        return fieldErrorText();
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty() || !pattern.match(trimmed).hasMatch())
        return fieldErrorText();
    return std::nullopt;
}

bool phoneAcceptable(const QString &value)
{
    // Spaces and hyphens count towards the length but the plus does not: "+12 34-56" counts as 8.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9\\s\\-]{7,20}$"));
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() || pattern.match(trimmed).hasMatch();
}

} // namespace lu
