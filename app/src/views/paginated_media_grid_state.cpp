/*
 * Feeds a grid from a fetch function that is called for one page at a time. setFetch resets
 * everything and loads nothing; loadMore, reached directly, by scrolling or by retry, starts a
 * request when none is running and more is expected. The generation number ties a request to its
 * listing, so a late answer cannot change a newer one.
 */
#include "paginated_media_grid_state.h"

#include "core/api_client.h"
#include "core/localization.h"
#include "core/log.h"
#include "core/page_load.h"

#include <QPointer>

namespace lu {

PaginatedMediaGridState::PaginatedMediaGridState(QObject *parent) : QAbstractListModel(parent)
{
    Localization::onLanguageChange(this, [this] { restart(); });
}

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
    m_errorText.clear();
    m_items.clear();
    endResetModel();
    emit stateChanged();
}

void PaginatedMediaGridState::restart()
{
    if (!m_fetch)
        return;
    // Passing m_fetch by value makes a copy before setFetch moves it back into the member.
    setFetch(m_fetch, m_pageSize);
    loadMore();
}

void PaginatedMediaGridState::loadMore()
{
    if (m_loading || !m_hasMore || !m_fetch)
        return;
    m_loading = true;
    m_error = false;
    m_errorText.clear();
    emit stateChanged();
    fetchNext();
}

void PaginatedMediaGridState::scrolled(qreal position, qreal maxPosition)
{
    // With a largest position of 2000 this loads from 1500 on; a largest position under 500 loads
    // even at 0.
    if (position >= maxPosition - kTriggerDistance)
        loadMore();
}

QCoro::Task<> PaginatedMediaGridState::fetchNext()
{
    QPointer<PaginatedMediaGridState> self(this);
    const int generation = m_generation;
    QList<MediaItem> page;
    std::exception_ptr failure;
    try {
        page = co_await m_fetch(m_nextPage);
    } catch (...) {
        failure = std::current_exception();
    }
    // The grid may be gone, or showing another listing, by the time the page arrives.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (failure) {
        qCDebug(lcApp).noquote() << metaObject()->className() << "page" << m_nextPage << "failed:" << failureCause(failure);
        // m_nextPage and m_hasMore stay as they are, so the next loadMore asks for the same page.
        m_error = true;
        m_errorText = apiErrorMessage(failure);
    } else if (page.isEmpty()) {
        m_hasMore = false;
    } else {
        const int first = int(m_items.size());
        // With 21 rows held and 21 arriving, the new rows are 21 to 41. An empty page would give
        // an invalid range, hence its own branch above.
        beginInsertRows({}, first, first + int(page.size()) - 1);
        m_items.append(page);
        endInsertRows();
        ++m_nextPage;
        // A short page is the last; a full last page is found out by the empty one after it.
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
    case Qt::DisplayRole:
        return item.title();
    default:
        return {};
    }
}

QHash<int, QByteArray> PaginatedMediaGridState::roleNames() const
{
    return {{ItemRole, "item"}, {Qt::DisplayRole, "display"}};
}

} // namespace lu
