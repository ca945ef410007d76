// Colours, fonts and the themes built from them.
#pragma once

#include "core/holders.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lu {

// The six base colours of one brightness, a plain value that is copied freely. The other neutral
// colours of a theme are taken from these.
class AppPalette
{
    Q_GADGET
    QML_VALUE_TYPE(appPalette)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor surfaceAlt MEMBER surfaceAlt CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor divider MEMBER divider CONSTANT)

public:
    // The order of these members matters: dark() and light() fill them by position, so a new or
    // moved colour must be matched there.
    QColor background;
    QColor surface;
    QColor surfaceAlt;
    QColor text;
    QColor textMuted;
    QColor divider;

    // Both return a reference to an object made on first call and kept until the program ends.
    static const AppPalette &dark();
    static const AppPalette &light();

    // Compares colour by colour; the defaulted comparison of ThemeData relies on it.
    bool operator==(const AppPalette &) const = default;
};

namespace brand {
// Red, green and blue, with alpha left at opaque. Being inline, each is one object however many
// sources include this header.
inline const QColor primary{0xE5, 0x09, 0x14};     // 0xFFE50914
inline const QColor secondary{0x00, 0xC2, 0xFF};   // 0xFF00C2FF
inline const QColor onPrimary{0xFF, 0xFF, 0xFF};
// These two are not copied into ThemeData, so they do not vary with brightness.
inline const QColor errorMessage{0xD3, 0x2F, 0x2F};
inline const QColor successMessage{0x2E, 0x7D, 0x32};
} // namespace brand

// A complete theme for one brightness: what every control reads.
class ThemeData
{
    // A gadget has no signals, hence the CONSTANT properties: a theme never changes in place for
    // QML. A new one arrives whole through AppTheme::current and its changed() signal.
    Q_GADGET
    QML_VALUE_TYPE(themeData)
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
    Q_PROPERTY(lu::AppPalette palette MEMBER palette CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground CONSTANT)
    Q_PROPERTY(QColor iconColor MEMBER iconColor CONSTANT)
    Q_PROPERTY(QColor dividerColor MEMBER dividerColor CONSTANT)
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(QColor dialogColor MEMBER dialogColor CONSTANT)
    Q_PROPERTY(QColor appBarBackground MEMBER appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarIcon MEMBER appBarIcon CONSTANT)
    Q_PROPERTY(QColor tabBarBackground MEMBER tabBarBackground CONSTANT)
    Q_PROPERTY(QColor tabSelected MEMBER tabSelected CONSTANT)
    Q_PROPERTY(QColor tabUnselected MEMBER tabUnselected CONSTANT)
    Q_PROPERTY(QColor chipBackground MEMBER chipBackground CONSTANT)
    Q_PROPERTY(QColor chipLabel MEMBER chipLabel CONSTANT)
    Q_PROPERTY(QColor inputFill MEMBER inputFill CONSTANT)
    Q_PROPERTY(qreal inputRadius MEMBER inputRadius CONSTANT)
    Q_PROPERTY(QColor inputFocusedBorder MEMBER inputFocusedBorder CONSTANT)
    Q_PROPERTY(qreal inputFocusedBorderWidth MEMBER inputFocusedBorderWidth CONSTANT)
    Q_PROPERTY(QColor inputLabel MEMBER inputLabel CONSTANT)
    Q_PROPERTY(QColor inputFloatingLabel MEMBER inputFloatingLabel CONSTANT)
    Q_PROPERTY(QColor inputIcon MEMBER inputIcon CONSTANT)
    Q_PROPERTY(QColor snackBackground MEMBER snackBackground CONSTANT)
    Q_PROPERTY(QColor snackText MEMBER snackText CONSTANT)
    Q_PROPERTY(qreal snackTextSize MEMBER snackTextSize CONSTANT)
    Q_PROPERTY(QColor snackAction MEMBER snackAction CONSTANT)

public:
    // A ThemeData made without the builders has only its flag and sizes set; its colours are
    // invalid until build() fills them.
    bool dark = true;
    QString fontFamily;
    AppPalette palette;
    // The first three come from the brand colours, onSurface from the palette's text.
    QColor primary, secondary, onPrimary, onSurface;
    QColor pageBackground, iconColor, dividerColor, cardColor, dialogColor;
    QColor appBarBackground, appBarIcon;
    QColor tabBarBackground, tabSelected, tabUnselected;
    QColor chipBackground, chipLabel;
    QColor inputFill;
    // build() assigns this size again, as it does the border width and snack text size, so a new
    // value must be set there to reach the built themes.
    qreal inputRadius = 14;
    QColor inputFocusedBorder;
    qreal inputFocusedBorderWidth = 1.5;
    QColor inputLabel, inputFloatingLabel, inputIcon;
    QColor snackBackground, snackText;
    qreal snackTextSize = 14;
    QColor snackAction;

    bool operator==(const ThemeData &) const = default;
};

// The theme the interface uses now, and the builders behind it.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(lu::AppPalette palette READ palette NOTIFY changed)
    Q_PROPERTY(lu::ThemeData current READ current NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(QColor primary READ primaryColor CONSTANT)
    Q_PROPERTY(QColor secondary READ secondaryColor CONSTANT)
    Q_PROPERTY(int changeAnimationMs READ changeAnimationMs CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)

public:
    // These two build a theme without touching the one in use.
    static ThemeData light(const QString &fontFamily);
    static ThemeData dark(const QString &fontFamily);
    static QString fontForLocale(const QString &languageCode);
    static QString iconFontFamily() { return QStringLiteral("Material Icons"); }

    // No default constructor: QML must reach the shared instance through create().
    explicit AppTheme(QObject *parent);
    // Made on first call as a child of the application object, which deletes it at the end.
    static AppTheme &instance();
    static AppTheme *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<AppTheme>(); }

    // Inputs of the current theme: the chosen mode resolved against the desktop, and the language's font.
    void setDark(bool dark);
    // Takes a family name, not a language code; fontForLocale() maps one to the other.
    void setFontFamily(const QString &family);

    // Read from the built theme rather than m_dark, so it agrees with the colours handed out
    // beside it.
    bool isDark() const { return m_current.dark; }
    // Dark palette when the current theme is dark, otherwise the light one.
    AppPalette palette() const { return m_current.palette; }
    // Returns a copy: one kept by a caller does not follow later changes.
    ThemeData current() const { return m_current; }
    QString fontFamily() const { return m_current.fontFamily; }
    QColor primaryColor() const { return brand::primary; }
    QColor secondaryColor() const { return brand::secondary; }
    int changeAnimationMs() const { return 200; }

    // Lets QML ask for a language's font; it does not change the current one.
    Q_INVOKABLE QString fontFor(const QString &languageCode) const { return fontForLocale(languageCode); }

signals:
    // One signal serves mode and font alike, so a font change also makes bindings on isDark and
    // palette read again.
    void changed();

private:
    // Must run after each change of m_dark or m_family, or m_current goes stale.
    void rebuild();

    // The theme starts dark with this font, so a first setDark(true) changes nothing and emits
    // nothing.
    bool m_dark = true;
    QString m_family = QStringLiteral("Vazirmatn");
    // Derived from the two fields above; written only by rebuild().
    ThemeData m_current;
};

} // namespace lu
