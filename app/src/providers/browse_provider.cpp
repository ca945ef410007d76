#include "browse_provider.h"

#include "core/localization.h"
#include "services/catalog_repository.h"

#include <QPointer>

namespace lu {

QCoro::Task<BrowseLists> fetchBrowseLists(CatalogRepository &repository)
{
    QCoro::Task<QList<Genre>> genresRequest = repository.genres();
    QCoro::Task<QList<CategoryModel>> categoriesRequest = repository.categories();
    BrowseLists lists;
    std::exception_ptr failure;
    try {
        lists.genres = co_await std::move(genresRequest);
    } catch (...) {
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
    : QObject(parent), m_repository(repository)
{
    Localization::onLanguageChange(this, [this] {
        if (m_state != LoadState::idle)
            load(true);
    });
}

QCoro::Task<> BrowseProvider::load(bool force)
{
    if (m_state == LoadState::loading)
        co_return;
    if (!m_genres.isEmpty() && !force)
        co_return;
    QPointer<BrowseProvider> self(this);
    // Only the newest load's answer counts; lists on screen stay while newer ones are asked for.
    const int generation = ++m_generation;
    const bool shown = !m_genres.isEmpty() || !m_categories.isEmpty();
    if (!shown) {
        m_state = LoadState::loading;
        emit changed();
    }

    std::optional<BrowseLists> lists;
    std::exception_ptr failure;
    try {
        lists = co_await fetchBrowseLists(m_repository);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (lists) {
        m_genres = std::move(lists->genres);
        m_categories = std::move(lists->categories);
        m_state = LoadState::ready;
        m_error.clear();
    } else {
        m_error = HomeProvider::friendly(failure);
        m_state = LoadState::error;
    }
    emit changed();
}

} // namespace lu
