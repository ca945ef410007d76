// Awaiting one emission of a signal, for signals that may fire more than once.
//
// QCoro 0.8's wait for a signal (qCoro given an object and a signal) resumes through a queued call that holds the
// awaiter's own address and is cut only when that call runs. A signal emitted twice before then leaves a second call
// behind: it resumes a frame that has finished (a crash, seen under load), or wakes a later wait in the same frame
// that nothing emitted for.
// Here the queued calls go to a small waker that resumes once and is then deleted, so late calls find nobody.
//
//   co_await lu::signalled(this, &PageLoad::statusChanged);
//   const bool answered = co_await lu::signalled(job, &Job::finished, std::chrono::seconds(5));
//
// The wait ends at the first emission after it began (or at the timeout: the result is then false). If the sender is
// destroyed first, the waiting coroutine is never resumed, as with QCoro.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>

namespace lu {

namespace detail {

class SignalWaker : public QObject
{
public:
    SignalWaker(std::coroutine_handle<> waiting, bool *woken) : m_waiting(waiting), m_woken(woken) {}

    void wake(bool bySignal)
    {
        if (!m_waiting)
            return;
        const std::coroutine_handle<> waiting = m_waiting;
        m_waiting = {};
        *m_woken = bySignal;
        QObject::disconnect(m_connection);
        if (m_timer)
            m_timer->stop();
        // Calls queued before this one are dropped with the waker.
        deleteLater();
        waiting.resume();
    }

    QMetaObject::Connection m_connection;
    QTimer *m_timer = nullptr;

private:
    std::coroutine_handle<> m_waiting;
    bool *m_woken;
};

} // namespace detail

template<typename T, typename Signal>
class SignalWait
{
public:
    SignalWait(T *sender, Signal signal, std::chrono::milliseconds timeout) : m_sender(sender), m_signal(signal), m_timeoutMs(timeout.count())
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // A child of the sender: gone with it, and then so are its pending calls.
        auto *waker = new detail::SignalWaker(waiting, &m_woken);
        waker->setParent(m_sender);
        waker->m_connection =
            QObject::connect(m_sender, m_signal, waker, [waker] { waker->wake(true); }, Qt::QueuedConnection);
        if (m_timeoutMs >= 0) {
            waker->m_timer = new QTimer(waker);
            waker->m_timer->setSingleShot(true);
            QObject::connect(waker->m_timer, &QTimer::timeout, waker, [waker] { waker->wake(false); });
            waker->m_timer->start(int(m_timeoutMs));
        }
    }

    // False when the timeout ended the wait.
    bool await_resume() const noexcept { return m_woken; }

private:
    // Trivially destructible members only (the coroutine rule).
    T *m_sender;
    Signal m_signal;
    long long m_timeoutMs;
    bool m_woken = false;
};

template<typename T, typename Signal>
SignalWait<T, Signal> signalled(T *sender, Signal signal,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
{
    return SignalWait<T, Signal>(sender, signal, timeout);
}

} // namespace lu
