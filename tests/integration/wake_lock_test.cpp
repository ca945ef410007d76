// The wake lock against a stand-in screen saver service on the test's private session bus, and without any bus.
#include "platform/wake_lock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

using namespace lu;

namespace {

class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    uint nextCookie = 41;
    int answerDelayMs = 0; // Inhibit answers this long after it was called

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls << QStringLiteral("Inhibit %1: %2").arg(application, reason);
        const uint cookie = ++nextCookie;
        if (answerDelayMs > 0) {
            setDelayedReply(true);
            QTimer::singleShot(answerDelayMs, this, [bus = connection(), reply = message().createReply(cookie)] {
                bus.send(reply);
            });
        }
        return cookie;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// Serves the stand-in on a connection of its own, as a separate desktop process would.
class ServedScreenSaver
{
public:
    ServedScreenSaver() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screensaver")))
    {
        ok = bus.isConnected()
             && bus.registerObject(WakeLock::objectPath(), &service, QDBusConnection::ExportAllSlots)
             && bus.registerService(WakeLock::serviceName());
    }
    ~ServedScreenSaver()
    {
        bus.unregisterService(WakeLock::serviceName());
        bus.unregisterObject(WakeLock::objectPath());
        QDBusConnection::disconnectFromBus(QStringLiteral("screensaver"));
    }
    FakeScreenSaver service;
    QDBusConnection bus;
    bool ok = false;
};

// Waits long enough for any call in flight to reach the service.
void settle()
{
    QTest::qWait(300);
}

} // namespace

class WakeLockTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Lumora")); }

    void inhibitsOnceAndReleasesWithTheCookie()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        ServedScreenSaver saver;
        QVERIFY(saver.ok);
        WakeLock lock;
        lock.enable();
        lock.enable();
        QTRY_COMPARE(saver.service.calls, QStringList{QStringLiteral("Inhibit Lumora: Playing video")});
        lock.disable();
        QTRY_COMPARE(saver.service.calls.size(), 2);
        QCOMPARE(saver.service.calls.at(1), QStringLiteral("UnInhibit 42"));
        lock.disable();
        settle();
        QCOMPARE(saver.service.calls.size(), 2);

        // Again: a new inhibition with its own cookie, released when the lock is destroyed.
        {
            WakeLock second;
            second.enable();
            QTRY_COMPARE(saver.service.calls.size(), 3);
        }
        QTRY_COMPARE(saver.service.calls.size(), 4);
        QCOMPARE(saver.service.calls.at(3), QStringLiteral("UnInhibit 43"));
    }

    // Disabled before the service answered: the cookie that arrives later is released at once.
    void disableWhileInhibitIsInFlight()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        ServedScreenSaver saver;
        QVERIFY(saver.ok);
        WakeLock lock;
        lock.enable();
        lock.disable();
        QVERIFY(!lock.isEnabled());
        QTRY_COMPARE(saver.service.calls.size(), 2);
        QCOMPARE(saver.service.calls, (QStringList{QStringLiteral("Inhibit Lumora: Playing video"), QStringLiteral("UnInhibit 42")}));

        // Off, on, off, on before any answer: one inhibition, kept.
        saver.service.calls.clear();
        WakeLock flapping;
        flapping.enable();
        flapping.disable();
        flapping.enable();
        settle();
        QCOMPARE(saver.service.calls, QStringList{QStringLiteral("Inhibit Lumora: Playing video")});
    }

    // The page closed, and its lock went, before the service answered: the cookie that arrives later is still
    // released.
    void destroyedWhileInhibitIsInFlight()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        ServedScreenSaver saver;
        QVERIFY(saver.ok);
        saver.service.answerDelayMs = 400;
        {
            WakeLock lock;
            lock.enable();
            QTRY_COMPARE(saver.service.calls.size(), 1);
            lock.disable();
        }
        QTRY_COMPARE(saver.service.calls.size(), 2);
        QCOMPARE(saver.service.calls.at(1), QStringLiteral("UnInhibit 42"));

        // Destroyed while still wanted: the same.
        saver.service.calls.clear();
        {
            WakeLock lock;
            lock.enable();
            QTRY_COMPARE(saver.service.calls.size(), 1);
        }
        QTRY_COMPARE(saver.service.calls.size(), 2);
        QCOMPARE(saver.service.calls.at(1), QStringLiteral("UnInhibit 43"));
    }

    // No service owns the name, or no bus exists at all (the second run of this test): nothing breaks.
    void missingServiceOrBusIsHarmless()
    {
        const bool busUp = QDBusConnection::sessionBus().isConnected();
        if (busUp)
            QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(WakeLock::serviceName()));
        else
            QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QLatin1String("nonexistent")));
        WakeLock lock;
        lock.enable();
        QVERIFY(lock.isEnabled());
        settle();
        lock.disable();
        lock.enable();
        settle();
        QVERIFY(lock.isEnabled());
    }
};

QTEST_GUILESS_MAIN(WakeLockTest)
#include "wake_lock_test.moc"
