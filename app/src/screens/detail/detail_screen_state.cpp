/*
 * Loads a title with its related titles and turns a press of play into an opened player page.
 * open() keeps the summary at once and fetch() later replaces it with the full record. The main,
 * episode and trailer actions each build a request for play(), which checks access and address,
 * marks what is watched and may ask about resuming. From there play() or answerResume() reaches
 * launch(), which opens the player and ties its signals back through PlayerReports. A press of
 * next closes that player and goes round again through playEpisode().
 */
#include "detail_screen_state.h"

#include "core/api_client.h"
#include "core/localization.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/playback_preferences.h"
#include "engine/mpv_library.h"
#include "providers/auth_provider.h"
#include "providers/library_provider.h"
#include "screens/shell/access_gate.h"
#include "services/catalog_repository.h"

#include <QMetaMethod>

namespace lu {

namespace {

// What one player page reports back, for as long as that page lives.
class PlayerReports : public QObject
{
    Q_OBJECT

public:
    // The page becomes the parent and deletes this object with itself. A callback may be empty,
    // and then its report is dropped.
    PlayerReports(QObject *page, std::function<void(double, double)> progress, std::function<void()> next,
                  std::function<void(double)> speed, std::function<void(QString)> subtitle)
        : QObject(page), m_progress(std::move(progress)), m_next(std::move(next)), m_speed(std::move(speed)),
          m_subtitle(std::move(subtitle))
    {
        link(page, "progress(double,double)", "onProgress(double,double)");
        link(page, "next()", "onNext()");
        link(page, "speedPicked(double)", "onSpeedPicked(double)");
        link(page, "subtitlePicked(QString)", "onSubtitlePicked(QString)");
    }

public slots:
    void onProgress(double positionUs, double durationUs)
    {
        if (m_progress)
            m_progress(positionUs, durationUs);
    }
    void onNext()
    {
        if (m_next)
            m_next();
    }
    void onSpeedPicked(double speed)
    {
        if (m_speed)
            m_speed(speed);
    }
    void onSubtitlePicked(const QString &language)
    {
        if (m_subtitle)
            m_subtitle(language);
    }

private:
    // The page is known only as a QObject, so signals and slots are found by signature at run
    // time. The texts must be in Qt's normalized form, which is why a const QString & parameter is
    // written as QString. A page without one of the signals simply goes without that report.
    void link(QObject *page, const char *signal, const char *slot)
    {
        const int s = page->metaObject()->indexOfSignal(signal);
        const int r = metaObject()->indexOfSlot(slot);
        if (s >= 0 && r >= 0)
            connect(page, page->metaObject()->method(s), this, metaObject()->method(r));
    }

    std::function<void(double, double)> m_progress;
    std::function<void()> m_next;
    std::function<void(double)> m_speed;
    std::function<void(QString)> m_subtitle;
};

QString mediaTypeWord(const MediaItem &item)
{
    return MediaItem::typeName(item.isSeries() ? MediaItem::MediaType::series : MediaItem::MediaType::movie);
}

bool signedIn()
{
    return holder<AuthProvider>()->isAuthenticated();
}

} // namespace

DetailScreenState::DetailScreenState(QObject *parent) : PageLoad(lcApp(), parent)
{
    m_pages.openPlayer = [](const QVariantMap &inputs) { return NavigatorKey::instance().push(Routes::player, inputs); };
    m_pages.closePlayer = [](QObject *) { NavigatorKey::instance().pop(); };
    // Only stores the two functions; nothing is requested before open() or a retry.
    setFetch(
        [](MediaItem summary) -> QCoro::Task<MediaItem> {
            CatalogRepository &repository = CatalogRepository::instance();
            if (summary.isSeries())
                return repository.series(summary.slug());
            return repository.movie(summary.slug());
        },
        [](MediaItem full) { return CatalogRepository::instance().related(std::move(full)); });
    // The main episode depends on both the title and the library's list, so a change in either is
    // passed on as mainEpisodeChanged.
    connect(this, &DetailScreenState::changed, this, &DetailScreenState::mainEpisodeChanged);
    Localization::onLanguageChange(this, [this] {
        // An id of 0 means that no title was opened yet, so a language change has nothing to
        // reload.
        if (m_item.id() != 0)
            retry();
    });
    // The continue-watching list learns of each play when its player closes.
    connect(holder<LibraryProvider>(), &LibraryProvider::changed, this, &DetailScreenState::mainEpisodeChanged);
}

void DetailScreenState::setFetch(Fetch fetch, FetchRelated related)
{
    m_fetch = std::move(fetch);
    m_fetchRelated = std::move(related);
}

void DetailScreenState::open(const MediaItem &item)
{
    // A title's page is where videos start: have the player's library ready before play is pressed.
    preloadMpvLibrary();
    // Must be set before load(), because fetch() sends a copy of it as the summary. The related
    // titles are cleared along with it, so those of the previous title do not stay beside the new
    // one.
    m_item = item;
    m_related.clear();
    reset();
    emit changed();
    load();
}

namespace {

struct FullTitle
{
    MediaItem item;
    QList<MediaItem> related;
};

// Both requests, with copies of what they need: the page may close between them, and then the second is not sent.
QCoro::Task<FullTitle> fetchFull(QPointer<QObject> page, DetailScreenState::Fetch fetch,
                                 DetailScreenState::FetchRelated fetchRelated, MediaItem summary)
{
    MediaItem full = co_await fetch(std::move(summary));
    // Throwing ends the task without a result, as there is no page left to take one.
    if (!page)
        throw ApiError(ApiError::Kind::cancelled, 0, nullptr);
    QList<MediaItem> related = co_await fetchRelated(full);
    co_return FullTitle{std::move(full), std::move(related)};
}

} // namespace

QCoro::Task<> DetailScreenState::fetch(Attempt attempt)
{
    // fetchFull() gives both parts or throws, so a full record is not stored without its related
    // titles.
    co_await settle(attempt, fetchFull(this, m_fetch, m_fetchRelated, m_item), [this](FullTitle full) {
        m_item = std::move(full.item);
        m_related = std::move(full.related);
        emit changed();
    });
}

QVariantList DetailScreenState::relatedVariant() const
{
    QVariantList list;
    list.reserve(m_related.size());
    for (const MediaItem &item : m_related)
        list << QVariant::fromValue(item);
    return list;
}

std::optional<Episode> DetailScreenState::episodeInProgress() const
{
    const QList<Episode> &episodes = m_item.episodes();
    if (!m_item.isSeries() || episodes.isEmpty())
        return std::nullopt;
    // The record's own progress when it names an episode, else the continue-watching entry of this series.
    std::optional<WatchProgress> progress = m_item.progress();
    if (!progress || !progress->episodeId()) {
        // Cleared so that a search without a match ends in none; a record lacking an episode id
        // must not reach the loop below, which reads that id unchecked.
        progress.reset();
        for (const MediaItem &entry : holder<LibraryProvider>()->continueWatchingItems()) {
            if (entry.isSeries() && entry.id() == m_item.id() && entry.progress() && entry.progress()->episodeId()) {
                progress = entry.progress();
                break;
            }
        }
    }
    if (!progress)
        return std::nullopt;
    // With episodes 11, 12 and 13 and progress on 11, the result is 12 when completed and 11
    // otherwise. A completed 13 has no successor and is returned itself. An id that is not in the
    // list gives none.
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        if (episodes[i].id() != *progress->episodeId())
            continue;
        // A finished episode hands over to the next one.
        if (progress->completed() && i + 1 < episodes.size())
            return episodes[i + 1];
        return episodes[i];
    }
    return std::nullopt;
}

std::optional<Episode> DetailScreenState::mainEpisode() const
{
    if (std::optional<Episode> current = episodeInProgress())
        return current;
    // A series with a video address of its own plays that address, not its first episode, unless
    // progress already points to an episode.
    if (m_item.isSeries() && !m_item.episodes().isEmpty() && !(m_item.videoUrl() && !m_item.videoUrl()->isEmpty()))
        return m_item.episodes().first();
    return std::nullopt;
}

QVariant DetailScreenState::mainEpisodeVariant() const
{
    const std::optional<Episode> episode = mainEpisode();
    // Without an episode the variant is invalid, which QML sees as undefined.
    return episode ? QVariant::fromValue(*episode) : QVariant();
}

void DetailScreenState::playMain()
{
    // A series plays as an episode, so the player gets the next episode and the subtitles an episode card gives.
    if (const std::optional<Episode> episode = mainEpisode()) {
        playEpisode(*episode);
        return;
    }
    // Carries no episode id but is tracked, so play() marks the title itself and looks up its
    // progress.
    play({m_item.primaryStream(), m_item.title(), std::nullopt, m_item.subtitles(), true});
}

void DetailScreenState::playTrailer()
{
    // The final false turns tracking off: a trailer leaves no watched mark, saves no progress and
    // never raises the resume question.
    play({m_item.trailerUrl(), m_item.title() + QStringLiteral(" — Trailer"), std::nullopt, {}, false});
}

void DetailScreenState::playEpisode(const Episode &episode)
{
    play({episode.videoUrl(), episode.title(), episode.id(), episode.subtitles(), true});
}

bool DetailScreenState::offersResume(const WatchProgress &progress)
{
    // Position 5 is not offered and 6 is. A duration of 0 skips the test for being nearly
    // finished; otherwise a share of 0.95 or more starts from the beginning.
    return progress.position() > 5 && (progress.duration() == 0 || progress.percent() < 0.95);
}

QString DetailScreenState::formatPosition(qint64 seconds)
{
    // Hours appear only when there are some: 65 gives "01:05", and 3725 splits into 1, 2 and 5 and
    // gives "1:02:05".
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 r = seconds % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h == 0)
        return two(m) + QLatin1Char(':') + two(r);
    return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(r);
}

// Takes the request by value, because the callers do not wait and their temporary is gone once the
// progress lookup suspends.
QCoro::Task<> DetailScreenState::play(PlayRequest request)
{
    // Every play needs a subscription unless the title is free, the trailer included. Asked before looking at the
    // address: the service gives none for paid media to someone without a plan, who is sent to the plans instead.
    if (!m_item.isFree() && !AccessGate::instance().subscribed())
        co_return;
    if (!request.url || request.url->isEmpty())
        co_return;
    LibraryProvider *library = holder<LibraryProvider>();
    // Marked before the progress lookup and the question, so the mark stands even if the viewer
    // then chooses not to play.
    if (request.track) {
        if (request.episodeId)
            library->markEpisodeWatched(*request.episodeId);
        else
            library->markWatched(m_item);
    }
    // Untracked plays and visitors skip the lookup and start at 0 without suspending.
    if (!request.track || !signedIn()) {
        launch(request, 0);
        co_return;
    }

    // The page may close during the lookup; in that case no player is opened and no question
    // asked.
    QPointer<DetailScreenState> self(this);
    std::optional<WatchProgress> progress;
    try {
        progress = co_await library->resumeFor(request.episodeId, m_item.id(), mediaTypeWord(m_item));
    } catch (...) {
        // No progress to offer: start from the beginning.
    }
    if (!self)
        co_return;
    if (progress && offersResume(*progress)) {
        // The request waits here for answerResume(). Both members are set before the signal
        // because a handler may answer right away, and a later play that asks again replaces them.
        m_pendingPlay = std::move(request);
        m_pendingPosition = progress->position();
        emit resumeRequested(formatPosition(progress->position()));
        co_return;
    }
    launch(request, 0);
}

void DetailScreenState::answerResume(int answer)
{
    if (!m_pendingPlay)
        return;
    // Taken out and cleared before launching, so one question starts at most one player and a
    // repeated answer finds nothing pending.
    const PlayRequest request = std::move(*m_pendingPlay);
    m_pendingPlay.reset();
    // 1 continues at the stored position and 0 starts over; another value drops the request
    // without opening a player.
    if (answer == 1)
        launch(request, m_pendingPosition);
    else if (answer == 0)
        launch(request, 0);
}

// The request's address must be present, as it is read unchecked below; play() has tested it
// before launching or keeping the request for an answer.
void DetailScreenState::launch(const PlayRequest &request, qint64 startSeconds)
{
    const QString mediaType = mediaTypeWord(m_item);
    const qint64 mediaId = m_item.id();
    // Subtitles follow the title (a series for all its episodes); a trailer only the preferred language.
    const QString subtitleKey = request.track ? PlaybackPreferences::titleKey(mediaType, mediaId) : QString();
    // The player counts in microseconds and this class in seconds, so a start at 90 is handed over
    // as 90000000; the progress callback divides by the same factor.
    QVariantMap inputs{
        {QStringLiteral("source"), *request.url},
        {QStringLiteral("title"), request.title},
        {QStringLiteral("startPosition"), double(startSeconds) * 1e6},
        {QStringLiteral("subtitles"), variantList(request.subtitles)},
        {QStringLiteral("reportsProgress"), request.track && signedIn()},
        {QStringLiteral("initialSpeed"), m_speed},
        {QStringLiteral("subtitleLanguage"), PlaybackPreferences::instance().subtitleFor(subtitleKey)},
        {QStringLiteral("backdropUrl"), m_item.backdropUrl().value_or(m_item.posterUrl().value_or(QString()))},
        // The desktop's media controls show the title's poster.
        {QStringLiteral("artUrl"), m_item.posterUrl().value_or(m_item.backdropUrl().value_or(QString()))},
    };

    // The next episode follows in the service's order, across seasons.
    std::optional<Episode> next;
    if (request.episodeId) {
        const QList<Episode> &episodes = m_item.episodes();
        for (qsizetype i = 0; i < episodes.size(); ++i) {
            if (episodes[i].id() != *request.episodeId)
                continue;
            // A missing or zero intro end leaves the key out, so the player gets no value for it.
            if (episodes[i].introEnd() && *episodes[i].introEnd() > 0)
                inputs.insert(QStringLiteral("introEnd"), double(*episodes[i].introEnd()) * 1e6);
            inputs.insert(QStringLiteral("seriesTitle"), m_item.title());
            inputs.insert(QStringLiteral("seasonNumber"), int(episodes[i].season()));
            inputs.insert(QStringLiteral("episodeNumber"), int(episodes[i].episodeNumber()));
            // Only the direct successor is considered: if it has no address, no next episode is
            // offered, even when a later one could play.
            if (i + 1 < episodes.size() && episodes[i + 1].videoUrl() && !episodes[i + 1].videoUrl()->isEmpty()) {
                // A copy, so a reload of the title during playback does not change which episode
                // follows.
                next = episodes[i + 1];
                inputs.insert(QStringLiteral("hasNext"), true);
                inputs.insert(QStringLiteral("nextTitle"), next->title());
                inputs.insert(QStringLiteral("nextPosterUrl"),
                              next->stillUrl().value_or(m_item.posterUrl().value_or(QString())));
            }
            break;
        }
    }

    QObject *page = m_pages.openPlayer(inputs);
    // Without a page there is nothing to listen to, and none of the reports are set up.
    if (!page)
        return;
    // The callbacks belong to the player page, which may outlive this object; those that use its
    // members check this pointer first.
    QPointer<DetailScreenState> self(this);
    // Decided once per player: signing in during playback does not start saving progress for it.
    const bool tracked = request.track && signedIn();
    const std::optional<qint64> episodeId = request.episodeId;
    // Captures copies only and not this object, so progress is still saved if the title's page
    // goes away first.
    auto progress = [tracked, episodeId, mediaId, mediaType](double positionUs, double durationUs) {
        if (!tracked)
            return;
        // Whole seconds, the fraction dropped.
        const auto position = qint64(positionUs / 1e6);
        const auto duration = qint64(durationUs / 1e6);
        holder<LibraryProvider>()->saveProgress(position, duration, episodeId, mediaId, mediaType);
    };
    // Goes through playEpisode(), so the next episode meets the same subscription check, watched
    // mark and resume question as one picked by hand.
    auto onNext = [this, self, next, page] {
        if (!self || !next)
            return;
        m_pages.closePlayer(page);
        playEpisode(*next);
    };
    auto onSpeed = [this, self](double speed) {
        if (!self)
            return;
        // Kept for the title page's further players, which receive it as initialSpeed.
        m_speed = speed;
        emit changed();
    };
    auto onSubtitle = [subtitleKey](const QString &language) {
        PlaybackPreferences::instance().rememberSubtitle(subtitleKey, language);
    };
    // The page owns the new object through its parent link, so nothing here deletes it. Without a
    // next episode an empty function is passed, and a press of next does nothing.
    new PlayerReports(page, progress, next ? std::function<void()>(onNext) : std::function<void()>(), onSpeed,
                      onSubtitle);
    // The continue-watching rail learns of this play once the player is closed.
    connect(page, &QObject::destroyed, this, [] {
        // Asked when the player closes, not when it opened, so someone who signed out meanwhile
        // triggers no refresh.
        if (signedIn())
            holder<LibraryProvider>()->refreshContinueWatching();
    });
}

} // namespace lu

#include "detail_screen_state.moc"
