// Waiting for a signal that fires more than once before the waiter runs: the cases that crashed a page's load under
// load, where a second queued wake-up reached a coroutine that had already finished or was waiting again.
#include "core/signal_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <chrono>

using namespace lu;
using namespace std::chrono_literals;

class Pinger : public QObject
{
    Q_OBJECT
signals:
    void ping();
    void pingWith(int value);
};

namespace {

struct Counts {
    int wakes = 0;
    int timeouts = 0;
    bool ended = false;
};

// Waits `rounds` times, counting each wake-up; the frame is gone once it returns.
QCoro::Task<> waitRounds(Pinger *p, int rounds, Counts *counts)
{
    for (int i = 0; i < rounds; ++i) {
        co_await signalled(p, &Pinger::ping);
        ++counts->wakes;
    }
    counts->ended = true;
}

QCoro::Task<> waitWithTimeout(Pinger *p, std::chrono::milliseconds timeout, Counts *counts)
{
    const bool bySignal = co_await signalled(p, &Pinger::pingWith, timeout);
    if (bySignal)
        ++counts->wakes;
    else
        ++counts->timeouts;
    counts->ended = true;
}

void drain()
{
    // Queued calls, then the wakers' deferred deletion.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class SignalWaitTest : public QObject
{
    Q_OBJECT

private slots:
    // Two emissions before the waiter runs are one wake-up; the second must not reach the next wait in the same
    // frame (nothing emitted for it) nor a frame that has ended.
    void emissionsBeforeTheWakeUpCountOnce_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("emissions");
        QTest::addColumn<int>("wakes");
        QTest::addColumn<bool>("ended");
        QTest::newRow("one wait, finished after the first") << 1 << 2 << 1 << true;
        QTest::newRow("waiting again in the same frame") << 2 << 2 << 1 << false;
        QTest::newRow("three quick emissions, three waits") << 3 << 3 << 1 << false;
    }
    void emissionsBeforeTheWakeUpCountOnce()
    {
        QFETCH(int, rounds);
        QFETCH(int, emissions);
        QFETCH(int, wakes);
        QFETCH(bool, ended);
        Pinger p;
        Counts counts;
        auto task = waitRounds(&p, rounds, &counts);
        for (int i = 0; i < emissions; ++i)
            emit p.ping();
        QCOMPARE(counts.wakes, 0); // not inside the emission
        drain();
        QCOMPARE(counts.wakes, wakes);
        QCOMPARE(counts.ended, ended);
        // A later emission wakes the next wait as usual.
        if (!ended) {
            emit p.ping();
            drain();
            QCOMPARE(counts.wakes, wakes + 1);
        }
        QCOMPARE(p.findChildren<QObject *>().size(), counts.ended ? 0 : 1);
    }

    void timeoutEndsTheWaitOnce()
    {
        Pinger p;
        Counts counts;
        auto task = waitWithTimeout(&p, 20ms, &counts);
        QTRY_VERIFY(counts.ended);
        QCOMPARE(counts.timeouts, 1);
        // The signal after the timeout finds nobody.
        emit p.pingWith(1);
        drain();
        QCOMPARE(counts.wakes, 0);
        QCOMPARE(counts.timeouts, 1);

        // The signal before the timeout ends it; the timer then finds nobody.
        Counts early;
        auto earlyTask = waitWithTimeout(&p, 50ms, &early);
        emit p.pingWith(2);
        drain();
        QCOMPARE(early.wakes, 1);
        QCOMPARE(early.timeouts, 0);
        // Its timer went with the waker.
        QVERIFY(p.findChildren<QObject *>().isEmpty());
    }

    // The sender going away ends nothing and leaves no waker behind; its queued calls are dropped with it.
    void senderDestroyedWhileWaiting()
    {
        Counts counts;
        auto *p = new Pinger;
        QPointer<QObject> waker;
        auto task = waitRounds(p, 1, &counts);
        waker = p->findChild<QObject *>();
        QVERIFY(waker);
        emit p->ping();
        delete p;
        drain();
        QVERIFY(!waker);
        QCOMPARE(counts.wakes, 0);
    }
};

QTEST_GUILESS_MAIN(SignalWaitTest)
#include "signal_wait_test.moc"
