// Support tickets: the user's threads with the staff, who answer each user message after a short delay.
#pragma once

#include <httplib.h>

#include <cstdint>

namespace demo {

class Tickets
{
public:
    explicit Tickets(std::int64_t staffReplyDelayMs);
    void registerRoutes(httplib::Server &server, const std::string &prefix) const;

private:
    void ensureSeeded(const httplib::Request &req, std::int64_t userId) const;
    // Writes the staff answers that are due by now, so that every read sees the same thread.
    void deliverReplies(const httplib::Request &req, std::int64_t userId) const;

    std::int64_t m_delayMs;
};

} // namespace demo
