// The signed-in user's library: favourites, watchlist, watch progress and the continue-watching list.
#pragma once

#include "catalog.h"

#include <boost/json.hpp>
#include <httplib.h>

#include <cstdint>
#include <optional>

namespace demo {

// A title named by "media_type" and "media_id" in a request (and, where allowed, one of its episodes).
struct Target {
    const TitleRec *title = nullptr;
    std::int64_t episodeId = 0;
    QString type() const { return title->series ? QStringLiteral("series") : QStringLiteral("movie"); }
};

// A JSON whole number, for bodies.
std::optional<std::int64_t> integerField(const boost::json::object &body, std::string_view key);
// Nothing (with 422 entries in errors) unless the title exists.
class Validation;
std::optional<Target> targetFromBody(const httplib::Request &req, const Catalog &catalog, const boost::json::object &body,
                                     bool withEpisode, Validation &errors);
std::optional<Target> targetFromQuery(const httplib::Request &req, const Catalog &catalog, Validation &errors);

class Library
{
public:
    Library(const Catalog &catalog, QString base, const MediaLinks &paidMedia);

    // How titles are answered to this request: its language, and signed paid media for a subscriber.
    View view(const httplib::Request &req) const;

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
    const MediaLinks &m_paidMedia;
};

} // namespace demo
