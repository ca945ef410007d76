#include "browse_results_state.h"

#include "core/localization.h"
#include "providers/home_provider.h"
#include "services/catalog_repository.h"

#include <QPointer>

namespace lu {

BrowseResultsState::BrowseResultsState(QObject *parent) : QObject(parent)
{
    Localization::onLanguageChange(this, [this] { retry(); });
}

void BrowseResultsState::show(const QString &kind, const QString &slug)
{
    const bool genre = kind == QLatin1String("genre");
    setFetch([genre, slug]() {
        CatalogRepository &repository = CatalogRepository::instance();
        return genre ? repository.byGenre(slug) : repository.byCategory(slug);
    });
}

void BrowseResultsState::setFetch(Fetch fetch)
{
    m_fetch = std::move(fetch);
    retry();
}

void BrowseResultsState::retry()
{
    if (!m_fetch)
        return;
    ++m_generation;
    m_loading = true;
    m_failed = false;
    emit changed();
    fetch();
}

QCoro::Task<> BrowseResultsState::fetch()
{
    QPointer<BrowseResultsState> self(this);
    const int generation = m_generation;
    std::optional<Listing> listing;
    std::exception_ptr failure;
    try {
        listing = co_await m_fetch();
    } catch (...) {
        failure = std::current_exception();
    }
    // A closed page, or a retry that replaced this request.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (listing) {
        m_movies = std::move(listing->first);
        m_series = std::move(listing->second);
        m_failed = false;
    } else {
        m_failed = true;
        m_error = HomeProvider::friendly(failure);
    }
    emit changed();
}

} // namespace lu
