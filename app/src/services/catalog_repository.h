// The catalogue endpoints, read into records; home, genres and categories also kept for offline use.
#pragma once

#include "core/api_client.h"
#include "models/actor.h"
#include "models/category_model.h"
#include "models/genre.h"
#include "models/home_feed.h"
#include "models/media_item.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace lu {

class JsonCache;

// The optional filters of a catalogue listing.
struct CatalogFilter {
    std::optional<QString> category;
    std::optional<QString> genre;
    std::optional<QString> q;
    std::optional<int> yearMin;
    std::optional<int> yearMax;
};

using MoviesAndSeries = std::pair<QList<MediaItem>, QList<MediaItem>>;

class CatalogRepository
{
public:
    static constexpr int kPageSize = 21;

    static CatalogRepository &instance();
    CatalogRepository(ApiClient &api, JsonCache &cache);

    // Answers are cached only once they have been read: a broken answer never replaces a good copy.
    QCoro::Task<HomeFeed> home();
    // Never fails: nothing cached, or a cached answer that no longer reads, gives nothing.
    QCoro::Task<std::optional<HomeFeed>> cachedHome();
    // Network first; on any failure the cached answer, else the failure itself.
    QCoro::Task<QList<Genre>> genres();
    QCoro::Task<QList<CategoryModel>> categories();
    QCoro::Task<MoviesAndSeries> byGenre(QString slug);
    QCoro::Task<MoviesAndSeries> byCategory(QString slug);
    QCoro::Task<QList<MediaItem>> moviesPage(int page, std::optional<QString> sort = std::nullopt, CatalogFilter filter = {});
    QCoro::Task<QList<MediaItem>> seriesPage(int page, std::optional<QString> sort = std::nullopt, CatalogFilter filter = {});
    QCoro::Task<MediaItem> movie(QString slug);
    QCoro::Task<MediaItem> series(QString slug);
    QCoro::Task<QList<MediaItem>> related(MediaItem item);
    QCoro::Task<ActorDetail> actor(qint64 id);

    // The listing query, in the order the service expects its keys.
    static Query catalogQuery(int page, const std::optional<QString> &sort, const CatalogFilter &filter);
    // A slug or id as exactly one path segment: ordinary slugs pass unchanged; "." and ".." are refused.
    static QString segment(const QString &value);

private:
    template<typename T>
    QCoro::Task<QList<T>> networkFirstList(QString path, QString cacheKey);
    QCoro::Task<MoviesAndSeries> moviesAndSeries(QString path);
    QCoro::Task<QList<MediaItem>> page(QString path, int page, std::optional<QString> sort, CatalogFilter filter);
    QCoro::Task<MediaItem> title(QString path);

    ApiClient &m_api;
    JsonCache &m_cache;
};

} // namespace lu
