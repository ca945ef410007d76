// The signed-in user's library as the screens see it: favourites, watchlist, continue watching, and the
// device's watched marks, which outlive sessions.
#pragma once

#include "core/holders.h"
#include "models/media_item.h"
#include "models/watch_progress.h"
#include "services/library_api.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lu {

// Keys in the order they were first added, with quick lookups.
class OrderedKeys
{
public:
    bool contains(const QString &key) const { return m_set.contains(key); }
    bool insert(const QString &key);   // false when already there
    void remove(const QString &key);
    void assign(const QStringList &keys);
    void clear();
    const QStringList &keys() const { return m_order; }

private:
    QStringList m_order;
    QSet<QString> m_set;
};

class LibraryProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Moves on with every notification, so bindings over the Q_INVOKABLE queries re-evaluate.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QVariantList favorites READ favoritesVariant NOTIFY changed)
    Q_PROPERTY(QVariantList watchlist READ watchlistVariant NOTIFY changed)
    Q_PROPERTY(QVariantList continueWatching READ continueWatchingVariant NOTIFY changed)
    // The continue-watching refresh: running, and what the last one that failed said (empty after a success).
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshStateChanged)
    Q_PROPERTY(QString refreshError READ refreshError NOTIFY refreshStateChanged)

public:
    // No default constructor: QML must reach the shared instance through create().
    explicit LibraryProvider(QObject *parent);
    static LibraryProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<LibraryProvider>(); }

    int revision() const { return m_revision; }
    bool loaded() const { return m_loaded; }
    bool refreshing() const { return m_refreshing; }
    const QString &refreshError() const { return m_refreshError; }
    const QList<MediaItem> &favoriteItems() const { return m_favorites.items; }
    const QList<MediaItem> &watchlistItems() const { return m_watchlist.items; }
    const QList<MediaItem> &continueWatchingItems() const { return m_continueWatching; }
    const QStringList &watchedKeys() const { return m_watched.keys(); }

    Q_INVOKABLE bool isFavorite(const lu::MediaItem &item) const;
    Q_INVOKABLE bool isInWatchlist(const lu::MediaItem &item) const;
    Q_INVOKABLE bool isWatched(const lu::MediaItem &item) const;
    Q_INVOKABLE bool isEpisodeWatched(qint64 episodeId) const;

    // Optimistic: the control changes at once, the service's answer settles it, a failure undoes it.
    QCoro::Task<> toggleFavorite(MediaItem item);
    QCoro::Task<> toggleWatchlist(MediaItem item);
    void markWatched(const MediaItem &item);
    void markEpisodeWatched(qint64 episodeId);
    // Failures reach the caller.
    QCoro::Task<std::optional<WatchProgress>> resumeFor(std::optional<qint64> episodeId, qint64 mediaId,
                                                        QString mediaType);
    // Never fails. A report the service could not take for now (no connection, timeout, 5xx) is kept, the newest
    // per title, and sent when the service answers again; one it refused (4xx) is dropped.
    QCoro::Task<> saveProgress(qint64 position, qint64 duration, std::optional<qint64> episodeId, qint64 mediaId,
                               QString mediaType);
    // Sends the kept reports, oldest first; stops at the first that cannot be sent for now.
    QCoro::Task<> sendKeptProgress();
    // A failure keeps the list shown and sets refreshError; either way the refresh ends. A refresh asked for while
    // one runs joins it.
    QCoro::Task<> refreshContinueWatching();
    // All three lists or nothing; a failure leaves the library unloaded for the next sync to try again.
    QCoro::Task<> load();
    // Forgets the user's lists; watched marks are kept on the device, each account's apart (setWatchedOwner).
    void clear();
    // Shows the watched marks of this account (its address), or the visitor's when empty.
    void setWatchedOwner(const QString &owner);

    Q_INVOKABLE void toggleFavoriteItem(const lu::MediaItem &item) { toggleFavorite(item); }
    Q_INVOKABLE void toggleWatchlistItem(const lu::MediaItem &item) { toggleWatchlist(item); }
    Q_INVOKABLE void markWatchedItem(const lu::MediaItem &item) { markWatched(item); }
    Q_INVOKABLE void markEpisode(qint64 episodeId) { markEpisodeWatched(episodeId); }
    Q_INVOKABLE void refresh() { refreshContinueWatching(); }

    static QString episodeKey(qint64 episodeId);

signals:
    void changed();
    void refreshStateChanged();

private:
    struct Shelf {
        OrderedKeys keys;
        QList<MediaItem> items;
    };
    enum class Which { favorites, watchlist };

    Shelf &shelf(Which which) { return which == Which::favorites ? m_favorites : m_watchlist; }
    const Shelf &shelf(Which which) const { return which == Which::favorites ? m_favorites : m_watchlist; }
    static void setLocal(Shelf &shelf, const MediaItem &item, bool on);
    static void fill(Shelf &shelf, QList<MediaItem> items);
    QCoro::Task<> toggle(Which which, MediaItem item);
    QCoro::Task<> loadWatched();
    // Whether the report is worth keeping after this failure.
    static bool worthRetrying(const std::exception_ptr &error);
    void notify();

    QVariantList favoritesVariant() const { return variantList(m_favorites.items); }
    QVariantList watchlistVariant() const { return variantList(m_watchlist.items); }
    QVariantList continueWatchingVariant() const { return variantList(m_continueWatching); }

    LibraryApi m_api;
    Shelf m_favorites;
    Shelf m_watchlist;
    QList<MediaItem> m_continueWatching;
    OrderedKeys m_watched;
    bool m_loaded = false;
    bool m_refreshing = false;
    bool m_sendingKept = false;
    QString m_refreshError;
    int m_revision = 0;
    // Moves on when the user's lists are forgotten: answers to requests made before then change nothing.
    int m_session = 0;
};

} // namespace lu
