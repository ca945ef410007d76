// Bounds the open event streams per client address and in all. Each stream holds one of the server's workers for
// as long as it is open: without a bound, a few hundred listeners would leave none for the API.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace demo {

class ListenerSlots
{
public:
    enum class Refusal { none, address, full };
    // A held place; it is given back when the last copy of it goes.
    using Place = std::shared_ptr<void>;

    ListenerSlots(int perAddress, int total) : m_perAddress(perAddress), m_total(total) {}
    ListenerSlots(const ListenerSlots &) = delete;
    ListenerSlots &operator=(const ListenerSlots &) = delete;

    // A place for a listener from the address, or nothing when the address has its share (Refusal::address) or
    // every place is taken (Refusal::full). The slots must outlive their places.
    Place take(const std::string &address, Refusal *why)
    {
        std::lock_guard lock(m_mutex);
        int &mine = m_byAddress[address];
        *why = mine >= m_perAddress ? Refusal::address : m_held >= m_total ? Refusal::full : Refusal::none;
        if (*why != Refusal::none) {
            if (mine == 0)
                m_byAddress.erase(address);
            return nullptr;
        }
        ++mine;
        ++m_held;
        return Place(static_cast<void *>(this), [this, address](void *) { give(address); });
    }

    int held() const
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }

private:
    void give(const std::string &address)
    {
        std::lock_guard lock(m_mutex);
        --m_held;
        if (--m_byAddress[address] == 0)
            m_byAddress.erase(address);
    }

    const int m_perAddress;
    const int m_total;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, int> m_byAddress;
    int m_held = 0;
};

} // namespace demo
