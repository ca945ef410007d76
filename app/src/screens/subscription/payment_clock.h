// The waits of a payment being tracked: a periodic status check and the pauses between confirmations. Tests drive
// their own clock instead of waiting minutes.
#pragma once

#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace lu {

class PaymentClock
{
public:
    virtual ~PaymentClock() = default;
    // Calls `tick` every `intervalMs` until stopped; a new start replaces the old one.
    virtual void startTicks(int intervalMs, std::function<void()> tick) = 0;
    virtual void stopTicks() = 0;
    virtual bool ticking() const = 0;
    virtual QCoro::Task<> wait(int ms) = 0;
};

class SystemPaymentClock : public PaymentClock
{
public:
    SystemPaymentClock();
    void startTicks(int intervalMs, std::function<void()> tick) override;
    void stopTicks() override;
    bool ticking() const override { return m_timer.isActive(); }
    QCoro::Task<> wait(int ms) override;

private:
    QTimer m_timer;
    std::function<void()> m_tick;
};

} // namespace lu
