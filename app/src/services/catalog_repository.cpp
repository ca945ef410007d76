/*
 * Fetches catalogue data and reads it into records, with three ways of treating the cache. The
 * home feed is stored by one call and read back by another, genres and categories fall back to
 * their stored copy within the same call, and everything else uses the network only. Slugs pass
 * through segment() before they join a path, and paged listings get their parameters from
 * catalogQuery().
 */
#include "catalog_repository.h"

#include "core/json_cache.h"
#include "models/json_reader.h"

#include <QUrl>

#include <exception>

namespace lu {

namespace json = boost::json;

CatalogRepository &CatalogRepository::instance()
{
    static CatalogRepository repository(ApiClient::instance(), JsonCache::instance());
    return repository;
}

// Both are kept as references, so they must outlive the repository and its running requests.
CatalogRepository::CatalogRepository(ApiClient &api, JsonCache &cache) : m_api(api), m_cache(cache) {}

QString CatalogRepository::segment(const QString &value)
{
    // "." and ".." are path steps however they are encoded (URLs normalise %2E): no title has such a key.
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        throw ApiError(ApiError::Kind::other, 0, nullptr, QStringLiteral("not a catalogue key"));
    // Encoding keeps a separator inside the value from adding a path step: "a/b" becomes "a%2Fb".
    // The result is plain ASCII, so fromLatin1 loses nothing. An empty value stays empty.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

Query CatalogRepository::catalogQuery(int page, const std::optional<QString> &sort, const CatalogFilter &filter)
{
    Query query;
    if (sort)
        query.append({QStringLiteral("sort"), *sort});
    if (filter.q) {
        // Surrounding white space is not part of the search: " dune " is sent as "dune", and a
        // text of spaces alone sends no key at all.
        const QString q = filter.q->trimmed();
        if (!q.isEmpty())
            query.append({QStringLiteral("q"), q});
    }
    if (filter.genre)
        query.append({QStringLiteral("genre"), *filter.genre});
    if (filter.category)
        query.append({QStringLiteral("category"), *filter.category});
    if (filter.yearMin)
        query.append({QStringLiteral("year_min"), QString::number(*filter.yearMin)});
    if (filter.yearMax)
        query.append({QStringLiteral("year_max"), QString::number(*filter.yearMax)});
    // These two are in every query. Page 2 with no sort or filter gives just page=2 and
    // per_page=21. The page number goes out as the caller gave it.
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("per_page"), QString::number(kPageSize)});
    return query;
}

QCoro::Task<HomeFeed> CatalogRepository::home()
{
    json::object answer = co_await m_api.getJson(QStringLiteral("/home"));
    // Only an answer that reads replaces the offline copy; a broken one must not cost the last good feed.
    HomeFeed feed = HomeFeed::fromJson(answer);
    // The answer is moved into the write, so the feed has to be built from it before this line.
    co_await m_cache.write(QStringLiteral("home"), std::move(answer));
    co_return feed;
}

QCoro::Task<std::optional<HomeFeed>> CatalogRepository::cachedHome()
{
    const std::optional<json::object> cached = co_await m_cache.read(QStringLiteral("home"));
    if (!cached)
        co_return std::nullopt;
    try {
        co_return HomeFeed::fromJson(*cached);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

template<typename T>
QCoro::Task<QList<T>> CatalogRepository::networkFirstList(QString path, QString cacheKey)
{
    // C++ does not allow co_await inside a catch handler. The exception is therefore kept here,
    // and the cache is read after the handler has ended.
    std::exception_ptr failure;
    // The request, the reading of the list and the cache write are all inside this block, so a
    // failure in any of them leads to the cached copy.
    try {
        json::object answer = co_await m_api.getJson(path);
        QList<T> list = strictList<T>(answer.if_contains("data"), QStringLiteral("data"));
        co_await m_cache.write(cacheKey, std::move(answer));
        co_return list;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<json::object> cached = co_await m_cache.read(cacheKey);
    if (!cached)
        std::rethrow_exception(failure);
    try {
        co_return strictList<T>(cached->if_contains("data"), QStringLiteral("data"));
    } catch (const ParseError &) {
        // A cached copy that no longer reads is no substitute: report what went wrong first.
        std::rethrow_exception(failure);
    }
}

// Not a coroutine itself: it hands on the task of networkFirstList, which takes both strings by
// value and so keeps them in its own frame while it waits. The cache key must differ for each
// list, or one would overwrite the other.
QCoro::Task<QList<Genre>> CatalogRepository::genres()
{
    return networkFirstList<Genre>(QStringLiteral("/genres"), QStringLiteral("genres"));
}

QCoro::Task<QList<CategoryModel>> CatalogRepository::categories()
{
    return networkFirstList<CategoryModel>(QStringLiteral("/categories"), QStringLiteral("categories"));
}

QCoro::Task<MoviesAndSeries> CatalogRepository::moviesAndSeries(QString path)
{
    const json::object answer = co_await m_api.getJson(path);
    // Movies come first and series second. Both halves of the pair have the same type, so the
    // compiler would not notice a swap.
    co_return MoviesAndSeries{lenientList<MediaItem>(answer.if_contains("movies"), QStringLiteral("movies")),
                              lenientList<MediaItem>(answer.if_contains("series"), QStringLiteral("series"))};
}

QCoro::Task<MoviesAndSeries> CatalogRepository::byGenre(QString slug)
{
    // Awaited here so that a refused slug fails the task rather than the call.
    co_return co_await moviesAndSeries(QStringLiteral("/genres/") + segment(slug));
}

QCoro::Task<MoviesAndSeries> CatalogRepository::byCategory(QString slug)
{
    co_return co_await moviesAndSeries(QStringLiteral("/categories/") + segment(slug));
}

QCoro::Task<QList<MediaItem>> CatalogRepository::page(QString path, int pageNumber, std::optional<QString> sort,
                                                      CatalogFilter filter)
{
    const json::object answer = co_await m_api.getJson(path, catalogQuery(pageNumber, sort, filter));
    co_return lenientList<MediaItem>(answer.if_contains("data"), QStringLiteral("data"));
}

QCoro::Task<QList<MediaItem>> CatalogRepository::moviesPage(int pageNumber, std::optional<QString> sort,
                                                            CatalogFilter filter)
{
    return page(QStringLiteral("/movies"), pageNumber, std::move(sort), std::move(filter));
}

QCoro::Task<QList<MediaItem>> CatalogRepository::seriesPage(int pageNumber, std::optional<QString> sort,
                                                            CatalogFilter filter)
{
    return page(QStringLiteral("/series"), pageNumber, std::move(sort), std::move(filter));
}

QCoro::Task<MediaItem> CatalogRepository::title(QString path)
{
    const json::object answer = co_await m_api.getJson(path);
    // A title answer must hold a "data" object; its absence is an error here, not an empty result.
    co_return MediaItem::fromJson(requiredObject(answer, "data", {}), QStringLiteral("data"));
}

QCoro::Task<MediaItem> CatalogRepository::movie(QString slug)
{
    co_return co_await title(QStringLiteral("/movies/") + segment(slug));
}

QCoro::Task<MediaItem> CatalogRepository::series(QString slug)
{
    co_return co_await title(QStringLiteral("/series/") + segment(slug));
}

QCoro::Task<QList<MediaItem>> CatalogRepository::related(MediaItem item)
{
    // Only a series takes the first path; any other type is asked for as a movie. A series with
    // the slug "dark" gives /series/dark/related.
    const QString base = item.type() == MediaType::series ? QStringLiteral("/series/") : QStringLiteral("/movies/");
    const json::object answer = co_await m_api.getJson(base + segment(item.slug()) + QStringLiteral("/related"));
    co_return lenientList<MediaItem>(answer.if_contains("data"), QStringLiteral("data"));
}

QCoro::Task<ActorDetail> CatalogRepository::actor(qint64 id)
{
    // A number needs no segment(): its digits cannot form a path step. The record is read from the
    // whole answer, not from a "data" object within it.
    const json::object answer = co_await m_api.getJson(QStringLiteral("/actors/") + QString::number(id));
    co_return ActorDetail::fromJson(answer);
}

} // namespace lu
