// Comments on titles and recommendation votes.
#pragma once

#include "catalog.h"

#include <boost/json.hpp>
#include <httplib.h>

namespace demo {

class Social
{
public:
    explicit Social(const Catalog &catalog);
    void registerRoutes(httplib::Server &server, const std::string &prefix) const;

    // Puts the live vote counts, and the reader's own vote when signed in, on a full title object.
    void addVotes(const httplib::Request &req, boost::json::object &title) const;

private:
    void ensureSeeded(const TitleRec &title) const;

    const Catalog &m_catalog;
};

} // namespace demo
