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

    void palettesAreExact()
    {
        const AppPalette &d = AppPalette::dark();
        QCOMPARE(d.background.rgba(), 0xFF0B0B0Fu);
        QCOMPARE(d.surface.rgba(), 0xFF15151Du);
        QCOMPARE(d.surfaceAlt.rgba(), 0xFF1E1E29u);
        QCOMPARE(d.text.rgba(), 0xFFF5F5F7u);
        QCOMPARE(d.textMuted.rgba(), 0xFF9A9AA8u);
        QCOMPARE(d.divider.rgba(), 0xFF26262Fu);
        const AppPalette &l = AppPalette::light();
        QCOMPARE(l.background.rgba(), 0xFFF6F6F9u);
        QCOMPARE(l.surface.rgba(), 0xFFFFFFFFu);
        QCOMPARE(l.surfaceAlt.rgba(), 0xFFECECF2u);
        QCOMPARE(l.text.rgba(), 0xFF14141Au);
        QCOMPARE(l.textMuted.rgba(), 0xFF6B6B78u);
        QCOMPARE(l.divider.rgba(), 0xFFE2E2EAu);
    }

    void themesTakeTheirPalette()
    {
        for (const bool dark : {true, false}) {
            const ThemeData t = dark ? AppTheme::dark(QStringLiteral("Inter")) : AppTheme::light(QStringLiteral("Inter"));
            const AppPalette &p = dark ? AppPalette::dark() : AppPalette::light();
            QCOMPARE(t.dark, dark);
            QCOMPARE(t.fontFamily, QStringLiteral("Inter"));
            QCOMPARE(t.palette, p);
            QCOMPARE(t.pageBackground, p.background);
            QCOMPARE(t.primary.rgba(), 0xFFE50914u);
            QCOMPARE(t.secondary.rgba(), 0xFF00C2FFu);
            QCOMPARE(t.onPrimary.rgba(), 0xFFFFFFFFu);
            QCOMPARE(t.tabBarBackground, p.surface);
            QCOMPARE(t.tabSelected.rgba(), 0xFFE50914u);
            QCOMPARE(t.tabUnselected, p.textMuted);
            QCOMPARE(t.chipBackground, p.surfaceAlt);
            QCOMPARE(t.inputFill, p.surfaceAlt);
            QCOMPARE(t.inputRadius, 14.0);
            QCOMPARE(t.inputFocusedBorderWidth, 1.5);
            QCOMPARE(t.snackBackground, p.surfaceAlt);
            QCOMPARE(t.snackAction.rgba(), 0xFFE50914u);
            QCOMPARE(t.dialogColor, p.surface);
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
        QVERIFY(AppTheme::instance()->isDark());
        provider->setMode(Mode::system);
        QTRY_VERIFY(!scheme.prefersDark());
        QCOMPARE(provider->mode(), Mode::system);
        QVERIFY(!AppTheme::instance()->isDark());
        QCOMPARE(AppTheme::instance()->palette(), AppPalette::light());

        // The desktop switches to dark: the shell follows without another choice by the user.
        portal.change(1);
        QTRY_VERIFY(scheme.prefersDark());
        QVERIFY(AppTheme::instance()->isDark());
        QCOMPARE(AppTheme::instance()->palette(), AppPalette::dark());

        // An explicit mode no longer follows the desktop.
        provider->setMode(Mode::light);
        QVERIFY(!AppTheme::instance()->isDark());

        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
};

QTEST_GUILESS_MAIN(ThemeTest)
#include "theme_test.moc"
