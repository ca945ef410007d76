/*
 * Keeps the listing request as a stored function, so that the first load and a later refresh after
 * a language change run the same one. show() builds it, setFetch() installs it and starts loading,
 * and fetch() splits the result into movies and series.
 */
#include "browse_results_state.h"

#include "core/localization.h"
#include "core/log.h"
#include "services/catalog_repository.h"

namespace lu {

BrowseResultsState::BrowseResultsState(QObject *parent) : PageLoad(lcApp(), parent)
{
    Localization::onLanguageChange(this, [this] {
        if (m_fetch)
            refresh();
    });
}

void BrowseResultsState::show(const QString &kind, const QString &slug)
{
    const bool genre = kind == QLatin1String("genre");
    // The slug is captured by value because the function is called again long after show() has
    // returned. A kind other than "genre" is taken as a category.
    setFetch([genre, slug]() {
        CatalogRepository &repository = CatalogRepository::instance();
        return genre ? repository.byGenre(slug) : repository.byCategory(slug);
    });
}

void BrowseResultsState::setFetch(Fetch fetch)
{
    m_fetch = std::move(fetch);
    m_movies.clear();
    m_series.clear();
    reset();
    load();
}

QCoro::Task<> BrowseResultsState::fetch(Attempt attempt)
{
    if (!m_fetch)
        co_return;
    // A copy in this frame: a test's fetch may capture state that must outlive the page.
    const Fetch fetch = m_fetch;
    co_await settle(attempt, fetch(), [this](Listing listing) {
        m_movies = std::move(listing.first);
        m_series = std::move(listing.second);
    });
}

} // namespace lu
