// Per-account notifications: a few seeded on first use, read one by one or all at once.
#pragma once

#include "catalog.h"

#include <httplib.h>

namespace demo {

class Notifications
{
public:
    explicit Notifications(const Catalog &catalog);
    void registerRoutes(httplib::Server &server, const std::string &prefix) const;

private:
    void ensureSeeded(std::int64_t userId) const;

    const Catalog &m_catalog;
};

} // namespace demo
