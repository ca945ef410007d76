// Colours of the player and its settings sheet.
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lu {

// Carries the player's colours as a plain value that QML reads through constant properties; the
// defaults are the standard theme, and two themes are equal when all their colours match.
class LuPlayerTheme
{
    Q_GADGET
    QML_VALUE_TYPE(luPlayerTheme)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor accentSoft MEMBER accentSoft CONSTANT)
    Q_PROPERTY(QColor panel MEMBER panel CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)

public:
    QColor accent = QColor::fromRgba(0xFFE50914);
    // The accent's red with alpha 0x66, or 102 of 255: 40% opaque. The top byte is alpha, which
    // fromRgba keeps.
    QColor accentSoft = QColor::fromRgba(0x66E50914);
    QColor panel = QColor::fromRgba(0xF21E1E29);
    QColor scrim = QColor::fromRgba(0x99000000);
    QColor text = QColor::fromRgba(0xFFFFFFFF);
    QColor textMuted = QColor::fromRgba(0xB3FFFFFF);

    // The values every caller passes.
    static LuPlayerTheme standard() { return {}; }
    bool operator==(const LuPlayerTheme &) const = default;
};

} // namespace lu
