/*
 * Reads and changes the user's library through the given ApiClient. The three lists differ only in
 * their path and share list() and readList(); the two toggles likewise share toggle(). Watch
 * progress has its own read and save calls, which name a title by type and id and add an episode
 * id when there is one.
 */
#include "services/library_api.h"

#include "core/api_client.h"

namespace lu {

LibraryApi::LibraryApi(ApiClient &client) : m_client(&client) {}

QList<MediaItem> LibraryApi::readList(const json::object &answer)
{
    const json::value *data = answer.if_contains("data");
    // After this check lenientList is given only a null pointer, a JSON null or a list.
    if (data && !data->is_null() && !data->is_array())
        detail::throwExpected(QStringLiteral("data"), "list");
    return lenientList<MediaItem>(data, QStringLiteral("data"));
}

QCoro::Task<QList<MediaItem>> LibraryApi::list(QString path)
{
    // Copied into the frame before the first suspension, so a request can outlast this LibraryApi,
    // though not the client.
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(path);
    co_return readList(answer);
}

QCoro::Task<QList<MediaItem>> LibraryApi::favorites()
{
    return list(QStringLiteral("/me/favorites"));
}

QCoro::Task<QList<MediaItem>> LibraryApi::watchlist()
{
    return list(QStringLiteral("/me/watchlist"));
}

QCoro::Task<QList<MediaItem>> LibraryApi::continueWatching()
{
    return list(QStringLiteral("/me/continue-watching"));
}

QCoro::Task<bool> LibraryApi::toggle(QString path, MediaItem item)
{
    ApiClient *client = m_client;
    json::object body{{"media_type", jsonString(MediaItem::typeName(item.type()))}, {"media_id", item.id()}};
    const json::object answer = co_await client->postJson(path, std::move(body));
    const json::value *inList = answer.if_contains("in_list");
    // Only a JSON true counts: 1 or "true" gives false, the same as a missing key.
    co_return inList && inList->is_bool() && inList->get_bool();
}

QCoro::Task<bool> LibraryApi::toggleFavorite(MediaItem item)
{
    return toggle(QStringLiteral("/me/favorites"), std::move(item));
}

QCoro::Task<bool> LibraryApi::toggleWatchlist(MediaItem item)
{
    return toggle(QStringLiteral("/me/watchlist"), std::move(item));
}

// The optional episode id comes before the media id. A plain qint64 converts to the optional, so
// two swapped ids would still compile.
QCoro::Task<std::optional<WatchProgress>> LibraryApi::getProgress(std::optional<qint64> episodeId, qint64 mediaId,
                                                                   QString mediaType)
{
    ApiClient *client = m_client;
    Query query{{QStringLiteral("media_type"), mediaType}, {QStringLiteral("media_id"), QString::number(mediaId)}};
    // A whole title is asked for without the key, not with an empty one.
    if (episodeId)
        query.append({QStringLiteral("episode_id"), QString::number(*episodeId)});
    const json::object answer = co_await client->getJson(QStringLiteral("/me/progress"), std::move(query));
    const json::value *progress = answer.if_contains("progress");
    // A value of another type counts as no progress, while an object goes to fromJson, whose
    // errors reach the caller.
    if (!progress || !progress->is_object())
        co_return std::nullopt;
    co_return WatchProgress::fromJson(progress->get_object(), QStringLiteral("progress"));
}

QCoro::Task<> LibraryApi::saveProgress(qint64 position, qint64 duration, std::optional<qint64> episodeId,
                                       qint64 mediaId, QString mediaType)
{
    ApiClient *client = m_client;
    json::object body{{"media_type", jsonString(mediaType)}, {"media_id", mediaId}};
    // As in getProgress(), the key is left out for a whole title, so both calls name the same
    // thing.
    if (episodeId)
        body["episode_id"] = *episodeId;
    body["position"] = position;
    body["duration"] = duration;
    co_await client->postJson(QStringLiteral("/me/progress"), std::move(body));
}

} // namespace lu
