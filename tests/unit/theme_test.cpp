// Palettes, theme building, the font per language and how a stored mode is read.
#include "app/lumora_app.h"
#include "core/localization.h"
#include "core/secure_store.h"
#include "core/system_color_scheme.h"
#include "core/theme.h"
#include "providers/theme_provider.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace lu;
using Mode = ThemeProvider::Mode;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A stand-in for the desktop's settings portal, served on the test's own session bus.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;

public slots:
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant(QString()));
    }

signals:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

public:
    void change(uint value)
    {
        scheme = value;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                            QDBusVariant(value));
    }
};

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Whatever the holder reads or writes stays in entries of the test's own.
        SecureStore::setDefaultService(QStringLiteral("lumora-test-theme"));
    }

    // What the palettes must give whoever reads the screen: readable text, muted text that is still legible,
    // dividers that show, and surfaces that step away from the page in the theme's own direction.
    void palettesAreReadable()
    {
        auto luminance = [](const QColor &c) {
            auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        auto contrast = [&](const QColor &a, const QColor &b) {
            const double la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        for (const bool dark : {true, false}) {
            const AppPalette &p = dark ? AppPalette::dark() : AppPalette::light();
            const QString name = dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const QColor &surface : {p.background, p.surface, p.surfaceAlt}) {
                QVERIFY2(contrast(p.text, surface) >= 7, qPrintable(name));
                QVERIFY2(contrast(p.textMuted, surface) >= 4.4, qPrintable(name));
                QVERIFY2(contrast(p.divider, surface) > 1.05, qPrintable(name));
            }
            QVERIFY2(contrast(p.textMuted, p.background) >= 4.5, qPrintable(name));
            QCOMPARE(luminance(p.background) < luminance(p.text), dark);
            // Dark surfaces rise towards the light; light ones sink from white.
            if (dark)
                QVERIFY(luminance(p.background) < luminance(p.surface) && luminance(p.surface) < luminance(p.surfaceAlt));
            else
                QVERIFY(luminance(p.surfaceAlt) < luminance(p.background) && luminance(p.background) < luminance(p.surface));
            QCOMPARE(AppTheme::dark(QStringLiteral("Inter")).palette == p, dark);
        }
        const ThemeData t = AppTheme::dark(QStringLiteral("Inter"));
        QVERIFY(contrast(t.onPrimary, t.primary) >= 4.5);
    }

    void themesTakeTheirPalette()
    {
        for (const bool dark : {true, false}) {
            const ThemeData t = dark ? AppTheme::dark(QStringLiteral("Vazirmatn")) : AppTheme::light(QStringLiteral("Vazirmatn"));
            const AppPalette &p = dark ? AppPalette::dark() : AppPalette::light();
            QCOMPARE(t.dark, dark);
            QCOMPARE(t.fontFamily, QStringLiteral("Vazirmatn"));
            QCOMPARE(t.palette, p);
            // Every surface of the theme is one of its palette's, and the accents do not change with brightness.
            QCOMPARE(t.pageBackground, p.background);
            QCOMPARE(t.tabBarBackground, p.surface);
            QCOMPARE(t.tabUnselected, p.textMuted);
            QCOMPARE(t.chipBackground, p.surfaceAlt);
            QCOMPARE(t.inputFill, p.surfaceAlt);
            QCOMPARE(t.snackBackground, p.surfaceAlt);
            QCOMPARE(t.dialogColor, p.surface);
            QCOMPARE(t.tabSelected, t.primary);
            QCOMPARE(t.snackAction, t.primary);
            const ThemeData other = dark ? AppTheme::light(QStringLiteral("Inter")) : AppTheme::dark(QStringLiteral("Inter"));
            QCOMPARE(t.primary, other.primary);
            QCOMPARE(t.secondary, other.secondary);
            // The app bar lets the page show through.
            QCOMPARE(t.appBarBackground.alpha(), 0);
        }
    }

    void fontForLocale_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("family");
        QTest::newRow("fa") << "fa" << "Vazirmatn";
        QTest::newRow("en") << "en" << "Inter";
        QTest::newRow("tr") << "tr" << "Inter";
        QTest::newRow("FA is not fa") << "FA" << "Inter";
        QTest::newRow("empty") << "" << "Inter";
    }
    void fontForLocale()
    {
        QFETCH(QString, code);
        QFETCH(QString, family);
        QCOMPARE(AppTheme::fontForLocale(code), family);
    }

    void storedModeIsReadStrictly_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<Mode>("mode");
        QTest::newRow("light") << std::optional<QString>(QStringLiteral("light")) << Mode::light;
        QTest::newRow("system") << std::optional<QString>(QStringLiteral("system")) << Mode::system;
        QTest::newRow("dark") << std::optional<QString>(QStringLiteral("dark")) << Mode::dark;
        QTest::newRow("Light") << std::optional<QString>(QStringLiteral("Light")) << Mode::dark;
        QTest::newRow("SYSTEM") << std::optional<QString>(QStringLiteral("SYSTEM")) << Mode::dark;
        QTest::newRow("padded") << std::optional<QString>(QStringLiteral(" light")) << Mode::dark;
        QTest::newRow("empty") << std::optional<QString>(QString()) << Mode::dark;
        QTest::newRow("none") << std::optional<QString>() << Mode::dark;
    }
    void storedModeIsReadStrictly()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(Mode, mode);
        QCOMPARE(ThemeProvider::modeFromStored(stored), mode);
    }

    void modeNames()
    {
        for (const Mode m : {Mode::light, Mode::dark, Mode::system})
            QCOMPARE(ThemeProvider::modeFromStored(ThemeProvider::modeName(m)), m);
    }

    // The portal is a real D-Bus service on the private session bus the tests run in.
    void systemModeFollowsTheDesktop()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        // A connection of its own, like a separate portal process: its signals travel through the bus.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY(bus.isConnected());
        FakePortal portal;
        portal.scheme = 2; // prefers light
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        SystemColorScheme &scheme = SystemColorScheme::instance();
        LumoraApp root;
        auto *provider = root.holder<ThemeProvider>();
        QSignalSpy loaded(provider, &ThemeProvider::changed);
        root.start();
        // Let the stored mode (none) arrive first, so it cannot override the choices below.
        loaded.wait(5000);

        // Dark by default until the stored mode says otherwise.
        QVERIFY(AppTheme::instance().isDark());
        provider->setMode(Mode::system);
        QTRY_VERIFY(!scheme.prefersDark());
        QCOMPARE(provider->mode(), Mode::system);
        QVERIFY(!AppTheme::instance().isDark());
        QCOMPARE(AppTheme::instance().palette(), AppPalette::light());

        // The desktop switches to dark: the shell follows without another choice by the user.
        portal.change(1);
        QTRY_VERIFY(scheme.prefersDark());
        QVERIFY(AppTheme::instance().isDark());
        QCOMPARE(AppTheme::instance().palette(), AppPalette::dark());

        // An explicit mode no longer follows the desktop.
        provider->setMode(Mode::light);
        QVERIFY(!AppTheme::instance().isDark());

        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
};

QTEST_GUILESS_MAIN(ThemeTest)
#include "theme_test.moc"
