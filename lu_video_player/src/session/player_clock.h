// Time for the player session: one-shot and periodic timers and awaitable delays.
// The session takes its time from here so tests can run it on virtual time.
#pragma once

#include <QObject>
#include <qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>

namespace lu {

class PlayerClock
{
public:
    virtual ~PlayerClock() = default;

    virtual qint64 nowMs() const = 0;

    // A timer that can be cancelled; destroying the handle cancels it.
    class Timer
    {
    public:
        virtual ~Timer() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };
    // The callback runs on the UI thread; a periodic timer repeats until cancelled.
    virtual std::unique_ptr<Timer> start(int ms, bool periodic, std::function<void()> callback) = 0;

    // Completes after ms. When the clock goes away first, it completes at that moment: callers check that their
    // owner still exists after every wait.
    QCoro::Task<> delay(int ms);

protected:
    // Resumes `resume` after ms, or when the clock is destroyed.
    virtual void schedule(int ms, std::function<void()> resume) = 0;

private:
    struct DelayAwaiter;
};

// Wall-clock time on the Qt event loop.
class SystemPlayerClock : public PlayerClock
{
public:
    SystemPlayerClock();
    ~SystemPlayerClock() override;

    qint64 nowMs() const override;
    std::unique_ptr<Timer> start(int ms, bool periodic, std::function<void()> callback) override;

protected:
    void schedule(int ms, std::function<void()> resume) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace lu
