#include "browse_provider.h"

#include "services/catalog_repository.h"

#include <QPointer>

namespace lu {

BrowseProvider::BrowseProvider(QObject *parent) : BrowseProvider(CatalogRepository::instance(), parent) {}

BrowseProvider::BrowseProvider(CatalogRepository &repository, QObject *parent)
    : QObject(parent), m_repository(repository)
{
}

QCoro::Task<> BrowseProvider::load(bool force)
{
    if (m_state == LoadState::loading)
        co_return;
    if (!m_genres.isEmpty() && !force)
        co_return;
    QPointer<BrowseProvider> self(this);
    m_state = LoadState::loading;
    emit changed();

    // Both lists are asked for together.
    QCoro::Task<QList<Genre>> genresRequest = m_repository.genres();
    QCoro::Task<QList<CategoryModel>> categoriesRequest = m_repository.categories();
    std::optional<QList<Genre>> genres;
    std::optional<QList<CategoryModel>> categories;
    std::exception_ptr failure;
    try {
        genres = co_await std::move(genresRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        categories = co_await std::move(categoriesRequest);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (genres && categories) {
        m_genres = std::move(*genres);
        m_categories = std::move(*categories);
        m_state = LoadState::ready;
        m_error.clear();
    } else {
        m_error = HomeProvider::friendly(failure);
        m_state = LoadState::error;
    }
    emit changed();
}

} // namespace lu
