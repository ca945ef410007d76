// The signed-in user's library: favourites, watchlist, watch progress and the continue-watching list.
#pragma once

#include "catalog.h"

#include <boost/json.hpp>
#include <httplib.h>

#include <cstdint>
#include <optional>

namespace demo {

class Library
{
public:
    Library(const Catalog &catalog, QString base);

    void registerRoutes(httplib::Server &server, const std::string &prefix) const;

    // Gives every title object in the answer the user's "progress" when the request carries a valid token;
    // catalogue reads stay open to everyone, so a bad token is simply ignored here.
    void addProgress(const httplib::Request &req, boost::json::value &answer) const;
    void addProgress(std::int64_t userId, boost::json::value &answer) const;

private:
    boost::json::array titleList(const httplib::Request &req, std::int64_t userId, const char *list) const;
    boost::json::array continueWatching(const httplib::Request &req, std::int64_t userId) const;

    const Catalog &m_catalog;
    QString m_base;
};

} // namespace demo
