/*
 * Builds complete themes from a palette and the brand colours, and holds the one in use. light()
 * and dark() both go through build(), so they differ only in palette, flag and font. The setters
 * of the shared AppTheme store an input and call rebuild(), which replaces the current theme and
 * then emits changed().
 */
#include "theme.h"

#include <QCoreApplication>

namespace lu {

namespace {

// fromRgba() keeps the top byte as alpha: 0xFF0B0B0F is fully opaque.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

ThemeData build(bool dark, const AppPalette &p, const QString &fontFamily)
{
    ThemeData t;
    t.dark = dark;
    t.fontFamily = fontFamily;
    t.palette = p;
    // Brand colours are the same in both themes; the surfaces and texts below follow the palette.
    t.primary = brand::primary;
    t.secondary = brand::secondary;
    t.onPrimary = brand::onPrimary;
    t.onSurface = p.text;
    t.pageBackground = p.background;
    t.iconColor = p.text;
    t.dividerColor = p.divider;
    t.cardColor = p.surface;
    t.dialogColor = p.surface;
    t.appBarBackground = Qt::transparent;
    t.appBarIcon = p.text;
    t.tabBarBackground = p.surface;
    t.tabSelected = brand::primary;
    t.tabUnselected = p.textMuted;
    t.chipBackground = p.surfaceAlt;
    t.chipLabel = p.text;
    t.inputFill = p.surfaceAlt;
    t.inputRadius = 14;
    t.inputFocusedBorder = brand::primary;
    t.inputFocusedBorderWidth = 1.5;
    t.inputLabel = p.textMuted;
    t.inputFloatingLabel = brand::primary;
    t.inputIcon = p.textMuted;
    t.snackBackground = p.surfaceAlt;
    t.snackText = p.text;
    t.snackTextSize = 14;
    t.snackAction = brand::primary;
    return t;
}

} // namespace

const AppPalette &AppPalette::dark()
{
    // Filled by position: background, surface, surfaceAlt, text, textMuted, divider.
    static const AppPalette p{argb(0xFF0B0B0F), argb(0xFF15151D), argb(0xFF1E1E29),
                              argb(0xFFF5F5F7), argb(0xFF9A9AA8), argb(0xFF26262F)};
    return p;
}

const AppPalette &AppPalette::light()
{
    static const AppPalette p{argb(0xFFF6F6F9), argb(0xFFFFFFFF), argb(0xFFECECF2),
                              argb(0xFF14141A), argb(0xFF6B6B78), argb(0xFFE2E2EA)};
    return p;
}

ThemeData AppTheme::light(const QString &fontFamily)
{
    return build(false, AppPalette::light(), fontFamily);
}

ThemeData AppTheme::dark(const QString &fontFamily)
{
    return build(true, AppPalette::dark(), fontFamily);
}

QString AppTheme::fontForLocale(const QString &languageCode)
{
    return languageCode == QLatin1String("fa") ? QStringLiteral("Vazirmatn") : QStringLiteral("Inter");
}

AppTheme::AppTheme(QObject *parent) : QObject(parent)
{
    // Without this the current theme would hold invalid colours until a setter changed something.
    rebuild();
}

AppTheme &AppTheme::instance()
{
    static AppTheme *theme = new AppTheme(QCoreApplication::instance());
    return *theme;
}

void AppTheme::setDark(bool dark)
{
    // An unchanged value neither rebuilds nor signals, so callers may set it repeatedly.
    if (dark == m_dark)
        return;
    m_dark = dark;
    rebuild();
}

void AppTheme::setFontFamily(const QString &family)
{
    if (family == m_family)
        return;
    m_family = family;
    rebuild();
}

void AppTheme::rebuild()
{
    // Replaced before the signal, so whoever reacts to changed() already reads the new theme.
    m_current = m_dark ? dark(m_family) : light(m_family);
    emit changed();
}

} // namespace lu
