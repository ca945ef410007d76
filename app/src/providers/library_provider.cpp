#include "library_provider.h"

#include "core/api_client.h"
#include "core/log.h"
#include "core/progress_outbox.h"
#include "core/watched_store.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace lu {

bool OrderedKeys::insert(const QString &key)
{
    if (m_set.contains(key))
        return false;
    m_set.insert(key);
    m_order.append(key);
    return true;
}

void OrderedKeys::remove(const QString &key)
{
    if (m_set.remove(key))
        m_order.removeOne(key);
}

void OrderedKeys::assign(const QStringList &keys)
{
    clear();
    for (const QString &key : keys)
        insert(key);
}

void OrderedKeys::clear()
{
    m_order.clear();
    m_set.clear();
}

LibraryProvider::LibraryProvider(QObject *parent) : QObject(parent), m_api(ApiClient::instance())
{
    loadWatched();
    // Queued: when a live report's answer says "reachable", that report first settles what is kept of its title.
    connect(
        &ApiClient::instance(), &ApiClient::reachable, this,
        [this] {
            if (!ProgressOutbox::instance().reports().isEmpty())
                sendKeptProgress();
        },
        Qt::QueuedConnection);
}

QString LibraryProvider::episodeKey(qint64 episodeId)
{
    return QStringLiteral("ep:") + QString::number(episodeId);
}

void LibraryProvider::notify()
{
    ++m_revision;
    emit changed();
}

bool LibraryProvider::isFavorite(const MediaItem &item) const
{
    return m_favorites.keys.contains(item.libraryKey());
}

bool LibraryProvider::isInWatchlist(const MediaItem &item) const
{
    return m_watchlist.keys.contains(item.libraryKey());
}

bool LibraryProvider::isWatched(const MediaItem &item) const
{
    return m_watched.contains(item.libraryKey());
}

bool LibraryProvider::isEpisodeWatched(qint64 episodeId) const
{
    return m_watched.contains(episodeKey(episodeId));
}

QCoro::Task<> LibraryProvider::loadWatched()
{
    QPointer<LibraryProvider> self(this);
    const QString owner = WatchedStore::instance().owner();
    const QStringList stored = co_await WatchedStore::instance().read();
    // Another owner's marks were asked for meanwhile: their read decides.
    if (!self || owner != WatchedStore::instance().owner())
        co_return;
    m_watched.assign(stored);
    notify();
}

void LibraryProvider::setWatchedOwner(const QString &owner)
{
    if (owner == WatchedStore::instance().owner())
        return;
    WatchedStore::instance().setOwner(owner);
    m_watched.clear();
    notify();
    loadWatched();
}

void LibraryProvider::setLocal(Shelf &shelf, const MediaItem &item, bool on)
{
    const QString key = item.libraryKey();
    if (on) {
        shelf.keys.insert(key);
        const bool listed = std::any_of(shelf.items.cbegin(), shelf.items.cend(),
                                        [&](const MediaItem &m) { return m.libraryKey() == key; });
        if (!listed)
            shelf.items.prepend(item);
    } else {
        shelf.keys.remove(key);
        shelf.items.removeIf([&](const MediaItem &m) { return m.libraryKey() == key; });
    }
}

void LibraryProvider::fill(Shelf &shelf, QList<MediaItem> items)
{
    shelf.keys.clear();
    for (const MediaItem &item : items)
        shelf.keys.insert(item.libraryKey());
    shelf.items = std::move(items);
}

QCoro::Task<> LibraryProvider::toggleFavorite(MediaItem item)
{
    return toggle(Which::favorites, std::move(item));
}

QCoro::Task<> LibraryProvider::toggleWatchlist(MediaItem item)
{
    return toggle(Which::watchlist, std::move(item));
}

QCoro::Task<> LibraryProvider::toggle(Which which, MediaItem item)
{
    QPointer<LibraryProvider> self(this);
    const int session = m_session;
    const bool was = shelf(which).keys.contains(item.libraryKey());
    // What this press asked for: its answer is compared with this, never with whatever the state is by then, so
    // two quick presses each settle their own request and the service's last word stands.
    const bool wanted = !was;
    setLocal(shelf(which), item, wanted);
    notify();

    LibraryApi api = m_api;
    std::optional<bool> inList;
    try {
        QCoro::Task<bool> request = which == Which::favorites ? api.toggleFavorite(item) : api.toggleWatchlist(item);
        const bool answer = co_await std::move(request);
        inList = answer;
    } catch (...) {
    }
    if (!self || session != m_session)
        co_return;
    if (!inList) {
        setLocal(shelf(which), item, was);
        notify();
    } else if (*inList != wanted) {
        setLocal(shelf(which), item, *inList);
        notify();
    }
}

void LibraryProvider::markWatched(const MediaItem &item)
{
    if (!m_watched.insert(item.libraryKey()))
        return;
    WatchedStore::instance().write(m_watched.keys());
    notify();
}

void LibraryProvider::markEpisodeWatched(qint64 episodeId)
{
    if (!m_watched.insert(episodeKey(episodeId)))
        return;
    WatchedStore::instance().write(m_watched.keys());
    notify();
}

QCoro::Task<std::optional<WatchProgress>> LibraryProvider::resumeFor(std::optional<qint64> episodeId, qint64 mediaId,
                                                                     QString mediaType)
{
    LibraryApi api = m_api;
    const std::optional<WatchProgress> progress = co_await api.getProgress(episodeId, mediaId, std::move(mediaType));
    co_return progress;
}

namespace {

// The failure of one report, if any, for the caller to judge (a task cannot hand an exception_ptr back bare).
struct Delivery
{
    std::exception_ptr error;
};

QCoro::Task<Delivery> deliver(LibraryApi api, ProgressReport report)
{
    Delivery delivery;
    try {
        co_await api.saveProgress(report.position, report.duration, report.episodeId, report.mediaId,
                                  report.mediaType);
    } catch (...) {
        delivery.error = std::current_exception();
    }
    co_return delivery;
}

} // namespace

QCoro::Task<> LibraryProvider::saveProgress(qint64 position, qint64 duration, std::optional<qint64> episodeId,
                                            qint64 mediaId, QString mediaType)
{
    const ProgressReport report{position, duration, episodeId, mediaId, std::move(mediaType)};
    const Delivery delivery = co_await deliver(m_api, report);
    const std::exception_ptr &error = delivery.error;
    ProgressOutbox &outbox = ProgressOutbox::instance();
    if (!error) {
        // This one is newer than anything kept for the title: the kept one must not land after it.
        for (const ProgressReport &kept : outbox.reports()) {
            if (kept.key() == report.key()) {
                outbox.remove(kept);
                break;
            }
        }
    } else if (worthRetrying(error)) {
        outbox.keep(report);
    }
}

bool LibraryProvider::worthRetrying(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &e) {
        switch (e.kind()) {
        case ApiError::Kind::connectionError:
        case ApiError::Kind::connectTimeout:
        case ApiError::Kind::receiveTimeout:
        case ApiError::Kind::sendTimeout:
            return true;
        case ApiError::Kind::badResponse:
            return e.status() >= 500;
        case ApiError::Kind::cancelled:
        case ApiError::Kind::other:
            return false;
        }
    } catch (...) {
    }
    return false;
}

QCoro::Task<> LibraryProvider::sendKeptProgress()
{
    // Every answer in here says "reachable" again: one run at a time.
    if (m_sendingKept)
        co_return;
    m_sendingKept = true;
    QPointer<LibraryProvider> self(this);
    const int session = m_session;
    LibraryApi api = m_api;
    ProgressOutbox &outbox = ProgressOutbox::instance();
    const QList<ProgressReport> kept = outbox.reports();
    for (const ProgressReport &report : kept) {
        // Replaced or made worthless by a newer report while the ones before were sent.
        if (!outbox.reports().contains(report))
            continue;
        const Delivery delivery = co_await deliver(api, report);
        const std::exception_ptr &error = delivery.error;
        if (!self)
            co_return;
        // Signed out meanwhile: what was kept belonged to that session and is gone.
        if (session != m_session)
            break;
        if (error && worthRetrying(error))
            break;
        outbox.remove(report);
    }
    m_sendingKept = false;
}

QCoro::Task<> LibraryProvider::refreshContinueWatching()
{
    if (m_refreshing)
        co_return;
    QPointer<LibraryProvider> self(this);
    const int session = m_session;
    m_refreshing = true;
    emit refreshStateChanged();
    LibraryApi api = m_api;
    std::optional<QList<MediaItem>> fresh;
    std::exception_ptr failure;
    try {
        QList<MediaItem> items = co_await api.continueWatching();
        fresh = std::move(items);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_refreshing = false;
    // A sign-out while asking: the answer belongs to nobody, but the refresh still ends.
    if (session != m_session) {
        emit refreshStateChanged();
        co_return;
    }
    if (fresh) {
        m_refreshError.clear();
        m_continueWatching = std::move(*fresh);
        notify();
    } else {
        m_refreshError = apiErrorMessage(failure);
    }
    emit refreshStateChanged();
}

QCoro::Task<> LibraryProvider::load()
{
    QPointer<LibraryProvider> self(this);
    const int session = m_session;
    LibraryApi api = m_api;
    // Tasks start when made: the three requests are in flight together. Each is awaited on its own so that
    // one failing does not abandon the others mid-flight.
    QCoro::Task<QList<MediaItem>> favoritesRequest = api.favorites();
    QCoro::Task<QList<MediaItem>> watchlistRequest = api.watchlist();
    QCoro::Task<QList<MediaItem>> continueRequest = api.continueWatching();
    bool failed = false;
    QList<MediaItem> favorites;
    QList<MediaItem> watchlist;
    QList<MediaItem> continueWatching;
    try {
        QList<MediaItem> got = co_await std::move(favoritesRequest);
        favorites = std::move(got);
    } catch (...) {
        failed = true;
    }
    try {
        QList<MediaItem> got = co_await std::move(watchlistRequest);
        watchlist = std::move(got);
    } catch (...) {
        failed = true;
    }
    try {
        QList<MediaItem> got = co_await std::move(continueRequest);
        continueWatching = std::move(got);
    } catch (...) {
        failed = true;
    }
    // An answer for a session that has since ended must not become the next user's library.
    if (!self || failed || session != m_session)
        co_return;
    fill(m_favorites, std::move(favorites));
    fill(m_watchlist, std::move(watchlist));
    m_continueWatching = std::move(continueWatching);
    m_loaded = true;
    qCInfo(lcUser) << "the library was loaded:" << m_favorites.items.size() << "favourites,"
                   << m_watchlist.items.size() << "on the watchlist," << m_continueWatching.size() << "in progress";
    notify();
}

void LibraryProvider::clear()
{
    ++m_session;
    // Reports of the user who signed out must not be sent with someone else's session.
    ProgressOutbox::instance().clear();
    m_refreshError.clear();
    m_favorites = {};
    m_watchlist = {};
    m_continueWatching.clear();
    m_loaded = false;
    notify();
    emit refreshStateChanged();
}

} // namespace lu
