#include "paginated_media_grid_state.h"

#include "services/catalog_repository.h"

#include <QPointer>

namespace lu {

PaginatedMediaGridState::PaginatedMediaGridState(QObject *parent) : QAbstractListModel(parent) {}

void PaginatedMediaGridState::setFetch(Fetch fetch, int pageSize)
{
    beginResetModel();
    ++m_generation;
    m_fetch = std::move(fetch);
    m_pageSize = pageSize > 0 ? pageSize : kPageSize;
    m_nextPage = 1;
    m_loading = false;
    m_hasMore = true;
    m_error = false;
    m_items.clear();
    endResetModel();
    emit stateChanged();
}

void PaginatedMediaGridState::showCatalog(const QString &kind, const QString &sort, const QVariantMap &filter)
{
    CatalogFilter f;
    auto text = [&](const char *key) -> std::optional<QString> {
        const QVariant v = filter.value(QLatin1String(key));
        return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    auto number = [&](const char *key) -> std::optional<int> {
        bool ok = false;
        const int n = filter.value(QLatin1String(key)).toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    f.category = text("category");
    f.genre = text("genre");
    f.q = text("q");
    f.yearMin = number("yearMin");
    f.yearMax = number("yearMax");
    const std::optional<QString> s = sort.isEmpty() ? std::nullopt : std::optional<QString>(sort);
    const bool series = kind == QLatin1String("series");
    setFetch([series, s, f](int page) {
        auto &repo = CatalogRepository::instance();
        return series ? repo.seriesPage(page, s, f) : repo.moviesPage(page, s, f);
    });
    loadMore();
}

void PaginatedMediaGridState::loadMore()
{
    if (m_loading || !m_hasMore || !m_fetch)
        return;
    m_loading = true;
    m_error = false;
    emit stateChanged();
    fetchNext();
}

void PaginatedMediaGridState::scrolled(qreal position, qreal maxPosition)
{
    if (position >= maxPosition - kTriggerDistance)
        loadMore();
}

QCoro::Task<> PaginatedMediaGridState::fetchNext()
{
    QPointer<PaginatedMediaGridState> self(this);
    const int generation = m_generation;
    QList<MediaItem> page;
    bool failed = false;
    try {
        page = co_await m_fetch(m_nextPage);
    } catch (...) {
        failed = true;
    }
    // The grid may be gone, or showing another listing, by the time the page arrives.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (failed) {
        m_error = true;
    } else if (page.isEmpty()) {
        m_hasMore = false;
    } else {
        const int first = int(m_items.size());
        beginInsertRows({}, first, first + int(page.size()) - 1);
        m_items.append(page);
        endInsertRows();
        ++m_nextPage;
        if (page.size() < m_pageSize)
            m_hasMore = false;
    }
    emit stateChanged();
}

int PaginatedMediaGridState::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PaginatedMediaGridState::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const MediaItem &item = m_items.at(index.row());
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case TitleRole:
    case Qt::DisplayRole:
        return item.title();
    case PosterUrlRole:
        return item.posterUrl() ? QVariant(*item.posterUrl()) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> PaginatedMediaGridState::roleNames() const
{
    return {{ItemRole, "item"}, {TitleRole, "title"}, {PosterUrlRole, "posterUrl"}};
}

} // namespace lu
