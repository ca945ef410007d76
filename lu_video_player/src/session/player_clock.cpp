/*
 * Turns timers into something coroutines can await: delay() suspends its caller and hands the
 * resumption to schedule(), which the system clock implements with single-shot Qt timers. Waiting
 * resumptions are also kept in a list, so that destroying the clock resumes them early instead of
 * losing them.
 */
#include "session/player_clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <list>

namespace lu {

// Only trivially destructible members (the coroutine rule in the README).
struct PlayerClock::DelayAwaiter {
    PlayerClock *clock;
    int ms;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { clock->schedule(ms, [handle] { handle.resume(); }); }
    void await_resume() const noexcept {}
};

QCoro::Task<> PlayerClock::delay(int ms)
{
    co_await DelayAwaiter{this, ms};
}

struct SystemPlayerClock::Impl {
    QElapsedTimer elapsed;
    // Receiver of the single-shot timers: destroying it drops those not yet fired, whose callbacks
    // hold a plain pointer to this Impl.
    QObject context;
    // Delays still waiting; resumed when the clock goes away so no coroutine is left suspended forever.
    std::list<std::function<void()>> pending;
};

namespace {

class QtTimer : public PlayerClock::Timer
{
public:
    QtTimer(int ms, bool periodic, std::function<void()> callback)
    {
        m_timer.setSingleShot(!periodic);
        m_timer.setInterval(ms);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(callback));
        m_timer.start();
    }
    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

SystemPlayerClock::SystemPlayerClock() : d(std::make_unique<Impl>())
{
    d->elapsed.start();
}

SystemPlayerClock::~SystemPlayerClock()
{
    // Moved out first, so that a resumed coroutine cannot alter the list being walked.
    auto pending = std::move(d->pending);
    d->pending.clear();
    for (auto &resume : pending)
        resume();
}

qint64 SystemPlayerClock::nowMs() const
{
    return d->elapsed.elapsed();
}

std::unique_ptr<PlayerClock::Timer> SystemPlayerClock::start(int ms, bool periodic, std::function<void()> callback)
{
    return std::make_unique<QtTimer>(ms, periodic, std::move(callback));
}

void SystemPlayerClock::schedule(int ms, std::function<void()> resume)
{
    // A list keeps this iterator valid while other delays are added and erased.
    auto entry = d->pending.insert(d->pending.end(), std::move(resume));
    Impl *impl = d.get();
    QTimer::singleShot(ms, Qt::PreciseTimer, &d->context, [impl, entry] {
        // Moved out and erased before the call, because the resumed coroutine may destroy the
        // clock and the list with it.
        auto resumeNow = std::move(*entry);
        impl->pending.erase(entry);
        resumeNow();
    });
}

} // namespace lu
