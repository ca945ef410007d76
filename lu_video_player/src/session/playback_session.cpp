/*
 * Drives one media engine through a playback: start() creates it, wires its signals and fires the
 * coroutine open(), which loads the source, applies volume and speed, plays, seeks to the start
 * position and then begins periodic progress reports. Engine signals are copied into members first
 * and announced afterwards, so a slot reading the getters sees the new state. User operations go
 * the other way, as tasks handed to fire(). teardown() ends the session but leaves the object
 * alive, while the destructor also clears the shared m_alive flag and wakes pending waits, so a
 * suspended coroutine must test its own copy of that flag before touching a member.
 */
#include "session/playback_session.h"

#include "session/source_probe.h"
#include "utils/player_log.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace lu {

namespace {

// Signed addresses carry their secrets in the query: logs name the source without it.
QString forLog(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// Rethrowing is the way to get at the exception behind the pointer. The pointer must not be null,
// which both callers check first.
QString reasonOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

// A wait that something else ends: an engine event, a timer, or the session going away.
struct PlaybackSession::OneShot {
    // Remembers a fire() that comes before anyone waits; await_ready() then lets the coroutine run
    // straight on.
    bool fired = false;
    // Room for one waiter only: a second await before the event would replace the first handle,
    // which would then never be resumed.
    std::coroutine_handle<> waiter;

    void fire()
    {
        if (fired)
            return;
        // Both fields are settled before resuming, because the coroutine runs on inside this call;
        // a timer and an engine event that both fire resume it just once.
        fired = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
    // Awaited through a plain pointer: nothing owning in an awaiter (the coroutine rule in the README).
    struct Awaiter {
        OneShot *shot;
        bool await_ready() const noexcept { return shot->fired; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { shot->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

PlaybackSession::PlaybackSession(EngineFactory factory, std::shared_ptr<PlayerClock> clock, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_probe(askRetryAfter), m_clock(std::move(clock))
{
}

PlaybackSession::~PlaybackSession()
{
    *m_alive = false;
    teardown();
    // Coroutines still waiting resume now, see that the session is gone and end.
    auto waits = std::move(m_waits);
    // A wait that has already finished has no owner left, so lock() gives null and it is skipped.
    for (const auto &weak : waits)
        if (auto wait = weak.lock())
            wait->fire();
}

QUrl PlaybackSession::mediaFor(const QString &source)
{
    // Tested before the drive pattern, which needs a slash or backslash right after the colon.
    // Only drive paths get their backslashes replaced, since elsewhere a backslash can be part of
    // a file name.
    if (source.contains(QStringLiteral("://")))
        return QUrl(source);
    QString path = source;
    // A Windows path (C:\Videos\film.mp4) becomes file:///C:/Videos/film.mp4 as it would on Windows.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (drive.match(path).hasMatch()) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        path.prepend(QLatin1Char('/'));
    }
    // Unlike parsing the text as a URL, this keeps a '#' or '?' in a file name as part of the
    // path.
    return QUrl::fromLocalFile(path);
}

// Works once per object: m_started is never cleared, so a call after teardown() does nothing.
// m_mounted must be set and the streams wired before open() is fired, because open() gives up on
// an unmounted session and the engine may signal as soon as it loads.
void PlaybackSession::start(const Inputs &inputs)
{
    if (m_started)
        return;
    m_started = true;
    m_mounted = true;
    m_inputs = inputs;
    m_speed = m_speedBeforeBoost = inputs.initialSpeed;
    // A level of nothing would leave unmuting silent: it returns to full volume then, as toggleMute does.
    const double wanted = std::isfinite(inputs.initialVolume) ? inputs.initialVolume : 1.0;
    // Clamping would let NaN through, hence the finite check above. Starting muted at 0.4 gives
    // m_volume 0 and m_lastVolume 0.4, so the first toggleMute() returns to 0.4.
    const double level = std::round(std::clamp(wanted, 0.0, 1.0) * 1e9) / 1e9;
    m_lastVolume = level > 0 ? level : 1.0;
    m_volume = inputs.initialMuted ? 0.0 : level;
    m_engine = m_factory(this);
    // Before anything is opened: the decoder is chosen when the file loads.
    m_engine->setHardwareDecoding(inputs.hardwareDecoding);
    emit engineCreated();
    wireStreams();
    fire(open(), "open");
}

void PlaybackSession::wireStreams()
{
    MediaEngine *e = m_engine;
    // The connections are kept so that teardown() can cut them before it disposes of the engine.
    m_subscriptions = {
        connect(e, &MediaEngine::positionChanged, this, [this](qint64 us) {
            m_positionUs = us;
            emit positionChanged(us);
        }),
        connect(e, &MediaEngine::seeked, this, [this](qint64 us) {
            m_positionUs = us;
            emit positionChanged(us);
            emit seeked(us);
        }),
        connect(e, &MediaEngine::videoDecoderChanged, this, [this](const QString &hwdec) {
            m_videoDecoder = hwdec;
            // Which decoder a video really got: the hardware preference only allows it, and the engine falls back
            // to software wherever the hardware cannot decode.
            qCInfo(lcPlayer).noquote() << "video decoder:"
                                       << (hwdec == QLatin1String("no") ? QStringLiteral("software")
                                                                         : QStringLiteral("hardware (%1)").arg(hwdec))
                                       << "- hardware decoding" << (m_inputs.hardwareDecoding ? "automatic" : "off");
            emit videoDecoderChanged();
        }),
        connect(e, &MediaEngine::durationChanged, this, [this](qint64 us) {
            m_durationUs = us;
            emit transportChanged();
        }),
        connect(e, &MediaEngine::bufferChanged, this, [this](qint64 us) {
            m_bufferUs = us;
            emit bufferChanged();
        }),
        connect(e, &MediaEngine::playingChanged, this, [this](bool playing) {
            m_playing = playing;
            emit transportChanged();
        }),
        connect(e, &MediaEngine::liveChanged, this, [this](bool live) {
            m_live = live;
            emit transportChanged();
        }),
        connect(e, &MediaEngine::bufferingChanged, this, [this](bool buffering) {
            m_buffering = buffering;
            emit transportChanged();
        }),
        connect(e, &MediaEngine::errorOccurred, this, [this](const QString &text) {
            failed(QStringLiteral("playback of %1 failed").arg(forLog(mediaFor(m_inputs.source))), text);
        }),
        connect(e, &MediaEngine::completedChanged, this, [this](bool done) {
            // Also goes back to false when the engine reports so; togglePlay() and play() read it
            // to choose between resuming and starting over.
            m_atEnd = done;
            if (done)
                emit completed();
        }),
    };
}

void PlaybackSession::failed(const QString &what, const QString &reason)
{
    // After the page closed, a failure is only the engine going away.
    if (!m_mounted)
        return;
    qCWarning(lcPlayer).noquote() << what << ":" << reason;
    m_hasError = true;
    emit transportChanged();
}

void PlaybackSession::fire(QCoro::Task<> task, const char *what)
{
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would die with the temporary lambda at the first suspension. The text behind
    // what is not copied, so callers must pass string literals.
    [](QCoro::Task<> t, const char *what) -> QCoro::Task<> {
        std::exception_ptr error;
        try {
            co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            qCDebug(lcPlayer).noquote() << what << "failed:" << reasonOf(error);
    }(std::move(task), what);
}

// Also serves retry() and calls itself again after a preparing wait, so it uses the current volume
// and speed rather than the initial ones.
QCoro::Task<> PlaybackSession::open()
{
    const auto alive = m_alive;
    MediaEngine *engine = m_engine;
    const QUrl media = mediaFor(m_inputs.source);
    std::exception_ptr error;
    try {
        co_await engine->open(media);
        if (!*alive)
            co_return;
        // The engine counts volume from 0 to 100: 0.4 here becomes 40. It is set before play() so
        // that the first sound already has the right level.
        co_await engine->setVolume(m_volume * 100.0);
        if (!*alive)
            co_return;
        if (m_speed != 1.0) {
            co_await engine->setRate(m_speed);
            if (!*alive)
                co_return;
        }
        co_await engine->play();
        // The order matters: m_mounted can be read only once *alive has shown that the session
        // still exists.
        if (!*alive || !m_mounted)
            co_return;
        // Set before the start seek, so an exception during that seek is reported at once instead
        // of being taken for a source in preparation.
        m_ready = true;
        m_hasError = false;
        m_preparing = false;
        emit transportChanged();
        if (m_inputs.startPositionUs > 0) {
            const std::optional<int> width = engine->currentVideoWidth();
            if (!width || *width < 1) {
                // Returns on the first real width or on the timeout alike; the seek is tried in
                // both cases.
                co_await waitForVideoWidth(kVideoParamsWaitMs);
                if (!*alive)
                    co_return;
            }
            co_await m_clock->delay(500);
            if (!*alive)
                co_return;
            co_await seekWithRetry(m_inputs.startPositionUs);
            if (!*alive)
                co_return;
        }
        emit playbackStarted();
        m_progressTimer = m_clock->start(kProgressMs, true, [this] { reportProgress(); });
    } catch (...) {
        // Only stored here, because co_await is not allowed inside a catch handler and the retry
        // below has to wait.
        error = std::current_exception();
    }
    if (!error || !*alive)
        co_return;
    // Only a failure before playback began can be a source still being made.
    if (!m_ready) {
        const bool again = co_await waitWhilePreparing(media);
        if (!*alive)
            co_return;
        if (again) {
            // The nesting is bounded by m_preparingTries: with three retries the source is opened
            // at most four times before the error shows.
            co_await open();
            co_return;
        }
    }
    m_preparing = false;
    failed(QStringLiteral("cannot open %1").arg(forLog(media)), reasonOf(error));
}

QCoro::Task<bool> PlaybackSession::waitWhilePreparing(QUrl media)
{
    if (!m_probe || m_preparingTries >= kPreparingRetries || !m_mounted)
        co_return false;
    const auto alive = m_alive;
    // A copy, so that the callable outlives its own coroutine even if the session goes away or the
    // probe is replaced meanwhile.
    const PreparingProbe probe = m_probe;
    std::optional<int> seconds;
    try {
        // A probe that throws leaves seconds empty, which counts as a source that is not being
        // prepared.
        seconds = co_await probe(media);
    } catch (...) {
    }
    if (!*alive || !seconds || !m_mounted)
        co_return false;
    ++m_preparingTries;
    // An answer of 0 seconds waits 1000 ms, 4 waits 4000 ms and 30 is cut to 10000 ms.
    const int waitMs = std::clamp(*seconds * 1000, kPreparingMinWaitMs, kPreparingMaxWaitMs);
    qCInfo(lcPlayer).noquote() << forLog(media) << "is being prepared; trying again in" << waitMs << "ms";
    if (!m_preparing) {
        m_preparing = true;
        emit transportChanged();
    }
    co_await m_clock->delay(waitMs);
    co_return *alive && m_mounted;
}

QCoro::Task<> PlaybackSession::waitForVideoWidth(int timeoutMs)
{
    auto wait = std::make_shared<OneShot>();
    // Registered so that the destructor can end this wait; the list holds it weakly, and the
    // frame's own shared pointer keeps it alive behind the awaiter's plain one.
    m_waits.push_back(wait);
    const auto connection = connect(m_engine, &MediaEngine::videoParamsChanged, this, [wait](int width, int) {
        if (width > 0)
            wait->fire();
    });
    auto timer = m_clock->start(timeoutMs, false, [wait] { wait->fire(); });
    co_await OneShot::Awaiter{wait.get()};
    // Past this point only locals are touched until the caller checks that the session lives.
    timer.reset();
    QObject::disconnect(connection);
}

// Tries up to five times, pausing 500, 1000, 1500, 2000 and 2500 ms after the misses. When all
// miss it returns without an error and playback goes on from wherever it is.
QCoro::Task<> PlaybackSession::seekWithRetry(qint64 targetUs)
{
    const auto alive = m_alive;
    MediaEngine *engine = m_engine;
    for (int attempt = 0; attempt < 5; ++attempt) {
        co_await engine->seek(targetUs);
        if (!*alive)
            co_return;
        co_await m_clock->delay(800);
        if (!*alive)
            co_return;
        // Two seconds of tolerance cover inexact landing and the playback since the seek: for a
        // target of 60 s, 61 s is accepted and 57 s is tried again.
        if (std::llabs(engine->currentPositionUs() - targetUs) <= 2'000'000)
            co_return;
        co_await m_clock->delay((attempt + 1) * 500);
        if (!*alive)
            co_return;
    }
}

void PlaybackSession::reportProgress()
{
    if (m_ready && m_inputs.reportsProgress)
        emit progress(m_positionUs, m_durationUs);
}

// Keeps the engine and its connections and opens the source again, seeking to the original start
// position rather than to where playback failed. Clearing m_ready silences progress reports until
// the open succeeds.
void PlaybackSession::retry()
{
    if (!m_mounted)
        return;
    m_hasError = false;
    m_ready = false;
    // A retry by hand gives a source being prepared its waits again.
    m_preparingTries = 0;
    emit transportChanged();
    if (m_progressTimer)
        m_progressTimer->cancel();
    fire(open(), "open");
}

void PlaybackSession::togglePlay()
{
    // At the end, Play starts the video again instead of unpausing its last frame.
    if (m_engine && m_atEnd && !m_live) {
        // Cleared without waiting for the engine, so a second press right away pauses instead of
        // starting over again.
        m_atEnd = false;
        fire(m_engine->seek(0), "seek to the start");
        fire(m_engine->play(), "play from the start");
        return;
    }
    if (m_engine)
        fire(m_engine->playOrPause(), "play or pause");
    reportProgress();
}

void PlaybackSession::play()
{
    if (m_engine && m_atEnd && !m_live) {
        togglePlay();
        return;
    }
    if (m_engine)
        fire(m_engine->play(), "play");
}

void PlaybackSession::pause()
{
    if (m_engine)
        fire(m_engine->pause(), "pause");
}

void PlaybackSession::seekBy(int seconds)
{
    // Widened before multiplying, since an int would overflow beyond 2147 seconds. At 4 s, a step
    // of -10 lands on 0. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    const qint64 target = std::clamp<qint64>(m_positionUs + qint64(seconds) * 1'000'000, 0,
                                             std::max<qint64>(0, m_durationUs));
    seekTo(target);
}

void PlaybackSession::seekTo(qint64 positionUs)
{
    // A live stream has no timeline to move along: a seek would only jump to the engine's idea of its start.
    if (m_engine && !m_live)
        fire(m_engine->seek(positionUs), "seek");
}

void PlaybackSession::setSpeed(double speed)
{
    m_speed = speed;
    // A speed chosen during a boost becomes the one endBoost() returns to.
    m_speedBeforeBoost = speed;
    emit settingsChanged();
    if (m_engine)
        fire(m_engine->setRate(speed), "speed");
}

void PlaybackSession::applyVolume()
{
    if (m_engine)
        fire(m_engine->setVolume(m_volume * 100.0), "volume");
}

void PlaybackSession::setVolume(double volume)
{
    // Keys step by 0.05 in binary fractions: keep the ends exact so 0.98 + 0.05 is 1 and 0.03 - 0.05 is 0.
    m_volume = std::round(std::clamp(volume, 0.0, 1.0) * 1e9) / 1e9;
    // Zero is not remembered: going from 0.6 to 0 leaves 0.6 for toggleMute() to restore.
    if (m_volume > 0)
        m_lastVolume = m_volume;
    applyVolume();
    emit settingsChanged();
}

// Muting has no flag of its own: a volume of 0 is the muted state.
void PlaybackSession::toggleMute()
{
    if (m_volume > 0) {
        m_lastVolume = m_volume;
        m_volume = 0;
    } else {
        m_volume = m_lastVolume == 0 ? 1.0 : m_lastVolume;
    }
    applyVolume();
    emit settingsChanged();
}

void PlaybackSession::selectSubtitle(int index, const QList<LuSubtitle> &tracks)
{
    if (!m_engine || index < -1 || index >= tracks.size())
        return;
    // The track is copied into the task, so the caller's list may change or vanish while the
    // engine loads it.
    fire(selectSubtitleTask(index, index == -1 ? LuSubtitle{} : tracks.at(index)), "subtitle");
}

QCoro::Task<> PlaybackSession::selectSubtitleTask(int index, LuSubtitle track)
{
    const auto alive = m_alive;
    MediaEngine *engine = m_engine;
    if (index == -1)
        co_await engine->setSubtitleNone();
    else
        co_await engine->setSubtitleUri(track.url, track.label, track.language);
    // A track that cannot load threw above: the previous choice stays marked.
    if (*alive) {
        m_subtitleIndex = index;
        emit settingsChanged();
    }
}

void PlaybackSession::startBoost()
{
    if (m_boosting)
        return;
    m_boosting = true;
    m_speedBeforeBoost = m_speed;
    if (m_engine)
        fire(m_engine->setRate(2.0), "boost");
    emit transportChanged();
}

void PlaybackSession::endBoost()
{
    if (!m_boosting)
        return;
    m_boosting = false;
    if (m_engine)
        fire(m_engine->setRate(m_speedBeforeBoost), "boost end");
    emit transportChanged();
}

void PlaybackSession::setSubtitleBottomMargin(int px)
{
    // m_engine stays set after teardown(), so the pointer alone does not tell whether the engine
    // has been disposed of.
    if (m_engine && m_mounted)
        m_engine->setSubtitleBottomMargin(px);
}

void PlaybackSession::teardown()
{
    if (!m_mounted)
        return;
    // Must come while the session is still mounted and listened to: this is the last position it
    // reports.
    reportProgress();
    // Cleared before dispose() so that failed() ignores errors caused by the engine shutting down.
    m_mounted = false;
    if (m_progressTimer)
        m_progressTimer->cancel();
    for (const auto &subscription : std::as_const(m_subscriptions))
        QObject::disconnect(subscription);
    m_subscriptions.clear();
    if (m_engine)
        m_engine->dispose();
}

} // namespace lu
