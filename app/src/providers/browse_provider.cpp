/*
 * Fetches the genres and categories as one unit and holds them for QML: load() sets the page-load
 * status going, whose callback runs fetchBrowseLists(), stores both lists and emits changed().
 */
#include "browse_provider.h"

#include "core/localization.h"
#include "core/log.h"
#include "services/catalog_repository.h"

namespace lu {

QCoro::Task<BrowseLists> fetchBrowseLists(CatalogRepository &repository)
{
    // QCoro tasks start when called, so both requests are under way before the first co_await.
    QCoro::Task<QList<Genre>> genresRequest = repository.genres();
    QCoro::Task<QList<CategoryModel>> categoriesRequest = repository.categories();
    BrowseLists lists;
    std::exception_ptr failure;
    try {
        lists.genres = co_await std::move(genresRequest);
    } catch (...) {
        // Held, not thrown, so the categories are still awaited; if both fail, this error wins.
        failure = std::current_exception();
    }
    try {
        lists.categories = co_await std::move(categoriesRequest);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return lists;
}

BrowseProvider::BrowseProvider(QObject *parent) : BrowseProvider(CatalogRepository::instance(), parent) {}

BrowseProvider::BrowseProvider(CatalogRepository &repository, QObject *parent)
    : QObject(parent),
      m_repository(repository),
      m_status(this, lcApp(), [this](HeldLoad *status, HeldLoad::Attempt attempt) -> QCoro::Task<> {
          // The lists on screen stay while newer ones are asked for.
          co_await status->settle(attempt, fetchBrowseLists(m_repository), [this](BrowseLists lists) {
              // Both are replaced before the one signal, so its listeners never see new genres
              // beside old categories.
              m_genres = std::move(lists.genres);
              m_categories = std::move(lists.categories);
              emit changed();
          });
      })
{
    // Names come in the language they were asked in.
    Localization::onLanguageChange(this, [this] {
        // Lists never asked for are not fetched just because the language changed.
        if (m_status.loaded() || m_status.failed())
            load(true);
    });
}

QCoro::Task<> BrowseProvider::load(bool force)
{
    if (m_status.loaded() && !force)
        co_return;
    // Tested first, so a forced load after a failure goes through refresh(), not retry().
    if (force)
        m_status.refresh();
    else if (m_status.failed())
        m_status.retry();
    else
        m_status.load();
    co_await m_status.settled();
}

} // namespace lu
