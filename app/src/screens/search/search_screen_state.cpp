/*
 * Turns the search text and filters into a paged listing of movies, series or both. Typed text
 * waits in m_text until a pause or applyNow copies it to m_query, which the listing uses. The
 * assign methods only store a cleaned value; the public setters, and apply for several at once,
 * then call criteriaUpdated. That compares a signature of the criteria with the last one and, when
 * it differs and there is something to search for, installs a new fetch and loads from it.
 */
#include "search_screen_state.h"

#include "core/log.h"
#include "providers/browse_provider.h"
#include "services/catalog_repository.h"

#include <QDate>
#include <QPointer>

#include <cmath>

namespace lu {

SearchScreenState::SearchScreenState(QObject *parent)
    : PaginatedMediaGridState(parent),
      m_currentYear(QDate::currentDate().year()),
      m_yearEnd(m_currentYear),
      m_options(this, lcApp(), [this](HeldLoad *status, HeldLoad::Attempt attempt) -> QCoro::Task<> {
          // Genres and categories arrive in one result, so optionsChanged is emitted once, with
          // both already replaced.
          co_await status->settle(attempt, fetchBrowseLists(CatalogRepository::instance()), [this](BrowseLists lists) {
              m_genres = std::move(lists.genres);
              m_categories = std::move(lists.categories);
              emit optionsChanged();
          });
      })
{
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingDelayMs);
    connect(&m_typing, &QTimer::timeout, this, &SearchScreenState::applyQuery);
    // The starting criteria count as already handled, so an update that changes nothing sends no
    // request.
    m_signature = signature();
}

void SearchScreenState::setText(const QString &text)
{
    m_text = text;
    // One request per pause, never one per key.
    m_typing.start();
    emit criteriaChanged();
}

void SearchScreenState::applyNow()
{
    // Otherwise the pending timeout would run applyQuery a second time.
    m_typing.stop();
    applyQuery();
}

void SearchScreenState::clearText()
{
    m_typing.stop();
    m_text.clear();
    m_query.clear();
    criteriaUpdated();
}

void SearchScreenState::applyQuery()
{
    // Trimmed, so a space typed after a word leaves the signature as it was and starts no new
    // listing.
    m_query = m_text.trimmed();
    criteriaUpdated();
}

void SearchScreenState::assignScope(int scope)
{
    // Relies on all being the lowest scope value and series the highest; anything outside falls
    // back to all.
    m_scope = scope >= all && scope <= series ? scope : all;
}

void SearchScreenState::assignSort(const QString &sort)
{
    static const QStringList known{QStringLiteral("rating"), QStringLiteral("year"), QStringLiteral("updated")};
    // An unknown sort is stored as empty, which later means that no sort is sent.
    m_sort = known.contains(sort) ? sort : QString();
}

void SearchScreenState::assignGenre(const QVariant &genre)
{
    // A null value or one of another type clears the filter.
    m_genre = genre.canConvert<Genre>() && !genre.isNull() ? std::optional<Genre>(genre.value<Genre>()) : std::nullopt;
}

void SearchScreenState::assignCategory(const QVariant &category)
{
    m_category = category.canConvert<CategoryModel>() && !category.isNull()
        ? std::optional<CategoryModel>(category.value<CategoryModel>())
        : std::nullopt;
}

void SearchScreenState::assignYears(double start, double end)
{
    // The start is settled first because it is the lower bound for the end. With 2025 as the
    // current year, a start of 2030 becomes 2025, and an end of 2010 is then raised to 2025 as
    // well.
    m_yearStart = std::clamp(start, double(kFirstYear), double(m_currentYear));
    m_yearEnd = std::clamp(end, m_yearStart, double(m_currentYear));
}

void SearchScreenState::setScope(int scope)
{
    assignScope(scope);
    criteriaUpdated();
}

void SearchScreenState::setSort(const QString &sort)
{
    assignSort(sort);
    criteriaUpdated();
}

void SearchScreenState::setGenre(const QVariant &genre)
{
    assignGenre(genre);
    criteriaUpdated();
}

void SearchScreenState::setCategory(const QVariant &category)
{
    assignCategory(category);
    criteriaUpdated();
}

void SearchScreenState::setYears(double start, double end)
{
    assignYears(start, end);
    criteriaUpdated();
}

void SearchScreenState::apply(int scope, const QString &sort, const QVariant &genre, const QVariant &category,
                              double yearStart, double yearEnd)
{
    // One new listing for the whole sheet, not one per filter.
    assignScope(scope);
    assignSort(sort);
    assignGenre(genre);
    assignCategory(category);
    assignYears(yearStart, yearEnd);
    criteriaUpdated();
}

bool SearchScreenState::yearActive() const
{
    // The bounds are doubles and count by their nearest year: 2014.6 is 2015. A range rounding to
    // the full span is no filter.
    return std::lround(m_yearStart) > kFirstYear || std::lround(m_yearEnd) < m_currentYear;
}

std::optional<int> SearchScreenState::yearMin() const
{
    // One narrowed end sends both bounds: a start of 2015.4 with the end left at a current year of
    // 2025 gives 2015 to 2025.
    return yearActive() ? std::optional<int>(int(std::lround(m_yearStart))) : std::nullopt;
}

std::optional<int> SearchScreenState::yearMax() const
{
    return yearActive() ? std::optional<int>(int(std::lround(m_yearEnd))) : std::nullopt;
}

bool SearchScreenState::anyFilter() const
{
    return m_scope != all || !m_sort.isEmpty() || m_genre || m_category || yearActive();
}

QString SearchScreenState::signature() const
{
    // Unset parts are written as null, so each part keeps its place in the joined text. Years go
    // in rounded, so a move within the same year changes nothing.
    const auto text = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); };
    const auto number = [](const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    return QStringList{m_query,
                       QString::number(m_scope),
                       m_sort.isEmpty() ? QStringLiteral("null") : m_sort,
                       text(m_genre ? std::optional<QString>(m_genre->slug()) : std::nullopt),
                       text(m_category ? std::optional<QString>(m_category->slug()) : std::nullopt),
                       number(yearMin()),
                       number(yearMax())}
        .join(QLatin1Char('|'));
}

QString SearchScreenState::sortLabel(const QString &sort)
{
    if (sort == QLatin1String("rating"))
        return QStringLiteral("sort.rating");
    if (sort == QLatin1String("year"))
        return QStringLiteral("sort.year");
    if (sort == QLatin1String("updated"))
        return QStringLiteral("sort.recent");
    return QStringLiteral("sort.newest");
}

void SearchScreenState::criteriaUpdated()
{
    // Emitted before the comparison, since the stored values may have changed even when the
    // listing stays the same.
    emit criteriaChanged();
    const QString now = signature();
    if (now == m_signature)
        return;
    // Stored even when there is nothing to search for. After a search is cleared, entering the
    // same words again then differs from the stored signature and lists anew.
    m_signature = now;
    if (!hasCriteria())
        return;
    // The criteria as they are now; a page asked for later reads the same ones.
    CatalogFilter filter;
    filter.q = m_query.isEmpty() ? std::nullopt : std::optional<QString>(m_query);
    filter.genre = m_genre ? std::optional<QString>(m_genre->slug()) : std::nullopt;
    filter.category = m_category ? std::optional<QString>(m_category->slug()) : std::nullopt;
    filter.yearMin = yearMin();
    filter.yearMax = yearMax();
    const std::optional<QString> sort = m_sort.isEmpty() ? std::nullopt : std::optional<QString>(m_sort);
    const int scope = m_scope;
    setFetch([scope, sort, filter](int page) -> QCoro::Task<QList<MediaItem>> {
        CatalogRepository &repository = CatalogRepository::instance();
        if (scope == movie)
            return repository.moviesPage(page, sort, filter);
        if (scope == series)
            return repository.seriesPage(page, sort, filter);
        // This inner lambda is a coroutine and captures nothing: its closure is gone once the call
        // returns, while parameters taken by value live on in the coroutine's frame. Captured
        // values would be read after their closure was destroyed.
        return [](CatalogRepository &repo, int page, std::optional<QString> sort,
                  CatalogFilter filter) -> QCoro::Task<QList<MediaItem>> {
            // Both listings at once; the page is the movies, then the series.
            QCoro::Task<QList<MediaItem>> moviesRequest = repo.moviesPage(page, sort, filter);
            // Called before the first task is awaited, so the two requests overlap. If either
            // fails, its exception leaves the coroutine and the whole page fails with it.
            QCoro::Task<QList<MediaItem>> seriesRequest = repo.seriesPage(page, sort, filter);
            QList<MediaItem> movies = co_await std::move(moviesRequest);
            QList<MediaItem> series = co_await std::move(seriesRequest);
            co_return movies + series;
        }(repository, page, sort, filter);
    });
    // Must follow setFetch, so that the page asked for comes from the new criteria.
    loadMore();
}

} // namespace lu
