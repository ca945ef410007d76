/*
 * Drives the periodic tick with one repeating timer and each pause with its own coroutine sleep,
 * so stopping the ticks does not cut a wait short.
 */
#include "screens/subscription/payment_clock.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace lu {

SystemPaymentClock::SystemPaymentClock()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_tick)
            m_tick();
    });
}

void SystemPaymentClock::startTicks(int intervalMs, std::function<void()> tick)
{
    m_tick = std::move(tick);
    m_timer.start(intervalMs);
}

void SystemPaymentClock::stopTicks()
{
    m_timer.stop();
    // Releases whatever the callback captured.
    m_tick = nullptr;
}

QCoro::Task<> SystemPaymentClock::wait(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

} // namespace lu
