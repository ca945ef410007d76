// The signed-in user's library on the service: favourites, watchlist, continue watching and progress.
#pragma once

#include "models/media_item.h"
#include "models/watch_progress.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class ApiClient;

class LibraryApi
{
public:
    explicit LibraryApi(ApiClient &client);

    QCoro::Task<QList<MediaItem>> favorites();
    QCoro::Task<QList<MediaItem>> watchlist();
    QCoro::Task<QList<MediaItem>> continueWatching();

    // The service flips the membership; the result is the one it reports ("in_list", false when absent).
    QCoro::Task<bool> toggleFavorite(MediaItem item);
    QCoro::Task<bool> toggleWatchlist(MediaItem item);

    // Nothing when the answer holds no "progress" object.
    QCoro::Task<std::optional<WatchProgress>> getProgress(std::optional<qint64> episodeId, qint64 mediaId,
                                                          QString mediaType);
    // Failures reach the caller, which decides whether the report is worth keeping.
    QCoro::Task<> saveProgress(qint64 position, qint64 duration, std::optional<qint64> episodeId, qint64 mediaId,
                               QString mediaType);

    // "data" of a list answer: absent or null is empty, anything but a list fails, non-objects are left out.
    static QList<MediaItem> readList(const json::object &answer);

private:
    QCoro::Task<QList<MediaItem>> list(QString path);
    QCoro::Task<bool> toggle(QString path, MediaItem item);

    ApiClient *m_client;
};

} // namespace lu
