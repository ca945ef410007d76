// Lets a few requests compute at once and queues the rest in arrival order.
// Each connection has a thread of its own; left to the scheduler, a crowd of them gets served in random order and a
// few unlucky requests wait for seconds. A first-come queue bounds the wait to the length of the queue.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace demo {

class FairGate
{
public:
    explicit FairGate(int slots) : m_free(slots) {}

    void enter()
    {
        std::unique_lock lock(m_mutex);
        if (m_free > 0 && m_waiting.empty()) {
            --m_free;
            return;
        }
        Waiter self;
        m_waiting.push_back(&self);
        self.cv.wait(lock, [&] { return self.admitted; });
    }

    void leave()
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.empty()) {
            ++m_free;
            return;
        }
        // The slot passes straight to the oldest waiter.
        Waiter *next = m_waiting.front();
        m_waiting.pop_front();
        next->admitted = true;
        next->cv.notify_one();
    }

private:
    struct Waiter {
        std::condition_variable cv;
        bool admitted = false;
    };
    std::mutex m_mutex;
    std::deque<Waiter *> m_waiting;
    int m_free;
};

} // namespace demo
