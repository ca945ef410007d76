// Start-up without any secret service: nothing waits on the keyring and the theme stays dark.
#include "app/lumora_app.h"
#include "core/secure_store.h"
#include "core/theme.h"
#include "providers/theme_provider.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace lu;
using Mode = ThemeProvider::Mode;

// Runs the theme provider and the application root against a secret store that cannot be read, and
// checks that the theme mode still works from memory: a failed read leaves dark in place, and a
// failed write does not undo the choice.
class NoKeyringTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // CTest points the session bus at nothing; make sure that is really so.
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QLatin1String("nonexistent")));
    }

    void unreadableStoreKeepsDarkSilently()
    {
        ThemeProvider provider(nullptr);
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        QCoro::waitFor(provider.load());
        QCOMPARE(provider.mode(), Mode::dark);
        // A read that yields nothing must not emit the signal, so listeners see no theme change at
        // start-up.
        QCOMPARE(changed.count(), 0);
    }

    void failedWriteKeepsTheChoiceForTheRun()
    {
        ThemeProvider provider(nullptr);
        QCoro::waitFor(provider.setMode(Mode::light));
        QCOMPARE(provider.mode(), Mode::light);
        // The failed read shows that the light mode checked above comes from the provider, not
        // from the store.
        const SecureRead read = QCoro::waitFor(SecureStore().read(ThemeProvider::storageKey()));
        QVERIFY(!read.ok);
    }

    void rootStartsDark()
    {
        LumoraApp root;
        root.start();
        auto *provider = root.holder<ThemeProvider>();
        // Waiting for a load to finish makes the checks below see the theme after the failed read.
        QCoro::waitFor(provider->load());
        QVERIFY(AppTheme::instance().isDark());
        QCOMPARE(AppTheme::instance().palette(), AppPalette::dark());
    }
};

QTEST_GUILESS_MAIN(NoKeyringTest)
#include "no_keyring_test.moc"
