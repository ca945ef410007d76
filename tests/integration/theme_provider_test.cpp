// The theme holder against the real keyring of the test session, and the root's lazy registry.
#include "app/lumora_app.h"
#include "core/secure_store.h"
#include "providers/theme_provider.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace lu;
using Mode = ThemeProvider::Mode;

namespace {

// Blocks by running the event loop until the task has finished, then hands back its result. The
// task is moved because a coroutine task cannot be copied.
template<typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

// init() clears the stored mode before each test function and data row, so a test that needs a
// stored mode writes it itself first.
class ThemeProviderTest : public QObject
{
    Q_OBJECT

    const QString m_service = QStringLiteral("lumora-test-theme-provider");

private slots:
    void initTestCase()
    {
        // Set before the first store is built, because every SecureStore here is
        // default-constructed and names no service of its own.
        SecureStore::setDefaultService(m_service);
        // A failed check in initTestCase() makes Qt Test skip the test functions, so a locked
        // keyring gives one clear message instead of a failure per test.
        QVERIFY2(await(SecureStore().write(QStringLiteral("probe"), QStringLiteral("1"))),
                 "the test session needs an unlocked keyring");
    }

    void init()
    {
        // Removing has to succeed even when no mode is stored, as is the case before the first
        // row. The "nothing stored" row relies on this removal.
        QVERIFY(await(SecureStore().remove(ThemeProvider::storageKey())));
    }

    void loadsTheStoredMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<Mode>("mode");
        QTest::newRow("light") << "light" << true << Mode::light;
        QTest::newRow("system") << "system" << true << Mode::system;
        QTest::newRow("dark") << "dark" << true << Mode::dark;
        // Matching is case-sensitive: "Light" is not "light" and ends up dark, just like an empty
        // text.
        QTest::newRow("Light") << "Light" << true << Mode::dark;
        QTest::newRow("empty") << "" << true << Mode::dark;
        QTest::newRow("nothing stored") << "" << false << Mode::dark;
    }
    void loadsTheStoredMode()
    {
        QFETCH(QString, stored);
        QFETCH(bool, present);
        QFETCH(Mode, mode);
        if (present)
            QVERIFY(await(SecureStore().write(ThemeProvider::storageKey(), stored)));

        ThemeProvider provider(nullptr);
        // Dark until the store has answered.
        QCOMPARE(provider.mode(), Mode::dark);
        // The spy is attached before load() so that it catches the signal. One signal is expected
        // in the dark rows too, where the mode does not differ from the starting one.
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        await(provider.load());
        QCOMPARE(provider.mode(), mode);
        QCOMPARE(changed.count(), 1);
    }

    void setModeAppliesAtOnceAndIsRemembered()
    {
        ThemeProvider provider(nullptr);
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        // The task is kept rather than awaited: setMode() runs up to its first suspension, and the
        // checks below look at the state before the event loop turns.
        auto task = provider.setMode(Mode::system);
        // Listeners hear of it before the store has been written.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.mode(), Mode::system);
        await(std::move(task));

        const SecureRead read = await(SecureStore().read(ThemeProvider::storageKey()));
        QVERIFY(read.ok);
        QCOMPARE(read.value, std::optional<QString>(QStringLiteral("system")));

        // A second provider shares no memory with the first, so it can know the mode only from the
        // store.
        ThemeProvider next(nullptr);
        await(next.load());
        QCOMPARE(next.mode(), Mode::system);
    }

    void holdersAreCreatedOnFirstLookupWithTheirFirstCall()
    {
        // Light differs from the starting dark, so seeing it later shows that the store was read.
        QVERIFY(await(SecureStore().write(ThemeProvider::storageKey(), QStringLiteral("light"))));
        LumoraApp root;
        QVERIFY(root.created().isEmpty());
        auto *first = root.holder<ThemeProvider>();
        QCOMPARE(root.holder<ThemeProvider>(), first);
        QCOMPARE(root.created(), QStringList{QStringLiteral("lu::ThemeProvider")});
        // The first call, load(), ran without anyone asking for it.
        QTRY_COMPARE(first->mode(), Mode::light);
        QCOMPARE(root.holders().front().order, 1);
    }

    void cleanupTestCase()
    {
        await(SecureStore().remove(ThemeProvider::storageKey()));
        await(SecureStore().remove(QStringLiteral("probe")));
    }
};

QTEST_GUILESS_MAIN(ThemeProviderTest)
#include "theme_provider_test.moc"
