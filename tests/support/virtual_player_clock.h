// Virtual time for the player session: nothing happens until the test advances the clock, and then every timer and
// delay that falls due fires in order, at its own instant.
#pragma once

#include "session/player_clock.h"

#include <QtGlobal>

#include <map>
#include <memory>
#include <utility>

namespace lumora::test {

class VirtualPlayerClock : public lu::PlayerClock
{
public:
    ~VirtualPlayerClock() override
    {
        // Waiting coroutines end when the clock goes away, as with the real clock.
        auto pending = std::move(m_entries);
        m_entries.clear();
        for (auto &[key, entry] : pending)
            if (entry->delay)
                entry->callback();
    }

    qint64 nowMs() const override { return m_now; }

    std::unique_ptr<Timer> start(int ms, bool periodic, std::function<void()> callback) override
    {
        auto entry = std::make_shared<Entry>();
        entry->interval = std::max(ms, periodic ? 1 : 0);
        entry->periodic = periodic;
        entry->callback = std::move(callback);
        enqueue(entry, m_now + ms);
        return std::make_unique<Handle>(entry);
    }

    // Runs everything due up to now + ms.
    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        while (!m_entries.empty() && m_entries.begin()->first.first <= until) {
            auto node = m_entries.extract(m_entries.begin());
            auto entry = node.mapped();
            m_now = node.key().first;
            if (entry->cancelled)
                continue;
            if (entry->periodic)
                enqueue(entry, m_now + entry->interval);
            else
                entry->active = false;
            entry->callback();
        }
        m_now = until;
    }

    int pendingCount() const
    {
        int n = 0;
        for (const auto &[key, entry] : m_entries)
            n += entry->cancelled ? 0 : 1;
        return n;
    }

protected:
    void schedule(int ms, std::function<void()> resume) override
    {
        auto entry = std::make_shared<Entry>();
        entry->callback = std::move(resume);
        entry->delay = true;
        enqueue(entry, m_now + ms);
    }

private:
    struct Entry {
        int interval = 0;
        bool periodic = false;
        bool cancelled = false;
        bool active = true;
        bool delay = false;
        std::function<void()> callback;
    };
    class Handle : public Timer
    {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        ~Handle() override { cancel(); }
        void cancel() override
        {
            m_entry->cancelled = true;
            m_entry->active = false;
        }
        bool isActive() const override { return m_entry->active && !m_entry->cancelled; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    void enqueue(const std::shared_ptr<Entry> &entry, qint64 due) { m_entries.emplace(std::make_pair(due, m_sequence++), entry); }

    qint64 m_now = 0;
    quint64 m_sequence = 0;
    std::map<std::pair<qint64, quint64>, std::shared_ptr<Entry>> m_entries;
};

} // namespace lumora::test
