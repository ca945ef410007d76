#include "lu_video_player_state.h"

#include "engine/mpv_engine.h"
#include "platform/wake_lock.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace lu {

namespace {

LuVideoPlayerState::EngineFactory &defaultFactory()
{
    static LuVideoPlayerState::EngineFactory factory = [](QObject *parent) -> MediaEngine * {
        return new MpvEngine(MpvEngine::Output::Surface, parent);
    };
    return factory;
}

} // namespace

// A wait that something else ends: an engine event, a timer, or the session going away.
struct LuVideoPlayerState::OneShot {
    bool fired = false;
    std::coroutine_handle<> waiter;

    void fire()
    {
        if (fired)
            return;
        fired = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
    // Awaited through a plain pointer: the coroutine machinery may copy what is awaited, and GCC 12 can destroy
    // an awaited temporary twice, so nothing owning goes into a co_await expression.
    struct Awaiter {
        OneShot *shot;
        bool await_ready() const noexcept { return shot->fired; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { shot->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

LuVideoPlayerState::LuVideoPlayerState(QObject *parent)
    : LuVideoPlayerState(defaultFactory(), std::make_shared<SystemPlayerClock>(), parent)
{
}

LuVideoPlayerState::LuVideoPlayerState(EngineFactory factory, std::shared_ptr<PlayerClock> clock, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_clock(std::move(clock))
{
    for (double s : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0})
        m_speeds.append(s);
}

LuVideoPlayerState::~LuVideoPlayerState()
{
    *m_alive = false;
    teardown();
    // Coroutines still waiting resume now, see that the session is gone and end.
    auto waits = std::move(m_waits);
    for (const auto &weak : waits)
        if (auto wait = weak.lock())
            wait->fire();
}

void LuVideoPlayerState::setDefaultEngineFactory(EngineFactory factory)
{
    defaultFactory() = std::move(factory);
}

void LuVideoPlayerState::setSubtitles(QList<LuSubtitle> subtitles)
{
    m_subtitles = std::move(subtitles);
    emit inputsChanged();
}

QVariantList LuVideoPlayerState::subtitlesVariant() const
{
    QVariantList list;
    for (const LuSubtitle &s : m_subtitles)
        list.append(QVariant::fromValue(s));
    return list;
}

void LuVideoPlayerState::setSubtitlesVariant(const QVariantList &list)
{
    QList<LuSubtitle> subtitles;
    for (const QVariant &value : list) {
        if (value.metaType() == QMetaType::fromType<LuSubtitle>()) {
            subtitles.append(value.value<LuSubtitle>());
        } else {
            const QVariantMap map = value.toMap();
            subtitles.append({map.value(QStringLiteral("language")).toString(),
                              map.value(QStringLiteral("label")).toString(),
                              map.value(QStringLiteral("url")).toString()});
        }
    }
    setSubtitles(std::move(subtitles));
}

QUrl LuVideoPlayerState::mediaFor(const QString &source)
{
    if (source.contains(QStringLiteral("://")))
        return QUrl(source);
    QString path = source;
    // A Windows path (C:\Videos\film.mp4) becomes file:///C:/Videos/film.mp4 as it would on Windows.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (drive.match(path).hasMatch()) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        path.prepend(QLatin1Char('/'));
    }
    return QUrl::fromLocalFile(path);
}

void LuVideoPlayerState::ensureEngine()
{
    if (m_engine)
        return;
    m_engine = m_factory(this);
    emit engineCreated();
}

void LuVideoPlayerState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_mounted = true;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_lifecycle = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive)
                onLifecycleInactive();
        });
    }
    m_wakeLock = new WakeLock(this);
    m_wakeLock->enable();
    m_speed = m_initialSpeed;
    ensureEngine();
    placeSubtitles();
    wireStreams();
    fire(open());
}

void LuVideoPlayerState::wireStreams()
{
    MediaEngine *e = m_engine;
    m_subscriptions = {
        connect(e, &MediaEngine::positionChanged, this, [this](qint64 us) {
            m_positionUs = us;
            emit positionChanged();
            evaluateThresholds(us);
        }),
        connect(e, &MediaEngine::durationChanged, this, [this](qint64 us) {
            m_durationUs = us;
            if (m_mounted)
                rebuild();
        }),
        connect(e, &MediaEngine::bufferChanged, this, [this](qint64 us) {
            m_bufferUs = us;
            emit bufferChanged();
        }),
        connect(e, &MediaEngine::playingChanged, this, [this](bool playing) {
            m_playing = playing;
            if (m_mounted)
                rebuild();
        }),
        connect(e, &MediaEngine::bufferingChanged, this, [this](bool buffering) {
            m_buffering = buffering;
            if (m_mounted)
                rebuild();
        }),
        connect(e, &MediaEngine::errorOccurred, this, [this](const QString &) {
            m_hasError = true;
            if (m_mounted)
                rebuild();
        }),
        connect(e, &MediaEngine::completedChanged, this, [this](bool completed) {
            if (completed && m_hasNext && !m_autoplayDismissed)
                goNext();
        }),
    };
}

void LuVideoPlayerState::fire(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

QCoro::Task<> LuVideoPlayerState::open()
{
    co_await openWindows();
}

QCoro::Task<> LuVideoPlayerState::openWindows()
{
    const auto alive = m_alive;
    MediaEngine *engine = m_engine;
    bool failed = false;
    try {
        const QUrl media = mediaFor(m_source);
        co_await engine->open(media);
        if (!*alive)
            co_return;
        co_await engine->setVolume(m_volume * 100.0);
        if (!*alive)
            co_return;
        if (m_speed != 1.0) {
            co_await engine->setRate(m_speed);
            if (!*alive)
                co_return;
        }
        co_await engine->play();
        if (!*alive || !m_mounted)
            co_return;
        m_ready = true;
        m_hasError = false;
        rebuild();
        if (m_startPositionUs > 0) {
            const std::optional<int> width = engine->currentVideoWidth();
            if (!width || *width < 1) {
                co_await waitForVideoWidth(kVideoParamsWaitMs);
                if (!*alive)
                    co_return;
            }
            co_await m_clock->delay(500);
            if (!*alive)
                co_return;
            co_await seekWithRetry(m_startPositionUs);
            if (!*alive)
                co_return;
        }
        scheduleHide();
        if (m_progressTimer)
            m_progressTimer->cancel();
        m_progressTimer = m_clock->start(kProgressMs, true, [this] { reportProgress(); });
    } catch (...) {
        failed = true;
    }
    if (failed && *alive && m_mounted) {
        m_hasError = true;
        rebuild();
    }
}

QCoro::Task<> LuVideoPlayerState::waitForVideoWidth(int timeoutMs)
{
    auto wait = std::make_shared<OneShot>();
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

QCoro::Task<> LuVideoPlayerState::seekWithRetry(qint64 targetUs)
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
        if (std::llabs(engine->currentPositionUs() - targetUs) <= 2'000'000)
            co_return;
        co_await m_clock->delay((attempt + 1) * 500);
        if (!*alive)
            co_return;
    }
}

void LuVideoPlayerState::reportProgress()
{
    if (m_ready && m_reportsProgress)
        emit progress(m_positionUs, m_durationUs);
}

void LuVideoPlayerState::evaluateThresholds(qint64 positionUs)
{
    const bool skip = m_introEndUs && positionUs > 2'000'000 && positionUs < *m_introEndUs;
    const bool upNext = m_hasNext && m_durationUs > 0 && m_durationUs - positionUs <= 12'000'000
                        && positionUs > 30'000'000;
    if (skip == m_showSkipIntro && upNext == m_showUpNext)
        return;
    if (upNext && !m_showUpNext && !m_autoplayDismissed)
        startAutoplay();
    if (!upNext && m_showUpNext)
        cancelAutoplay(false);
    if (m_mounted) {
        m_showSkipIntro = skip;
        m_showUpNext = upNext;
        rebuild();
    }
}

void LuVideoPlayerState::startAutoplay()
{
    if (m_autoplayTimer)
        m_autoplayTimer->cancel();
    m_countdown = kCountdownStart;
    m_autoplayTimer = m_clock->start(1000, true, [this] {
        if (!m_mounted)
            return;
        --m_countdown;
        rebuild();
        if (m_countdown < 1) {
            m_autoplayTimer->cancel();
            goNext();
        }
    });
}

void LuVideoPlayerState::cancelAutoplay(bool reset)
{
    if (m_autoplayTimer)
        m_autoplayTimer->cancel();
    if (reset)
        m_autoplayDismissed = true;
    if (m_mounted) {
        m_countdown = 0;
        rebuild();
    }
}

void LuVideoPlayerState::goNext()
{
    if (m_navigatingNext)
        return;
    m_navigatingNext = true;
    if (m_autoplayTimer)
        m_autoplayTimer->cancel();
    if (m_hasNext)
        emit nextRequested();
}

void LuVideoPlayerState::retry()
{
    if (!m_mounted)
        return;
    m_hasError = false;
    m_ready = false;
    rebuild();
    fire(open());
}

void LuVideoPlayerState::togglePlay()
{
    if (m_engine)
        fire(m_engine->playOrPause());
    reportProgress();
    scheduleHide();
}

void LuVideoPlayerState::seekBy(int seconds)
{
    const qint64 target = std::clamp<qint64>(m_positionUs + qint64(seconds) * 1'000'000, 0, std::max<qint64>(0, m_durationUs));
    seekTo(target);
}

void LuVideoPlayerState::seekTo(qint64 positionUs)
{
    if (m_engine)
        fire(m_engine->seek(positionUs));
}

void LuVideoPlayerState::skipIntro()
{
    if (m_introEndUs)
        seekTo(*m_introEndUs);
    scheduleHide();
}

void LuVideoPlayerState::setSpeed(double speed)
{
    m_speed = speed;
    m_speedBeforeBoost = speed;
    rebuild();
    if (m_engine)
        fire(m_engine->setRate(speed));
    emit speedPicked(speed);
}

void LuVideoPlayerState::selectSubtitle(int index)
{
    if (!m_engine || index < -1 || index >= m_subtitles.size())
        return;
    fire(selectSubtitleTask(index));
}

QCoro::Task<> LuVideoPlayerState::selectSubtitleTask(int index)
{
    const auto alive = m_alive;
    MediaEngine *engine = m_engine;
    bool ok = true;
    try {
        if (index == -1) {
            co_await engine->setSubtitleNone();
        } else {
            const LuSubtitle track = m_subtitles.at(index);
            co_await engine->setSubtitleUri(track.url, track.label, track.language);
        }
    } catch (...) {
        ok = false; // the previous choice stays marked
    }
    if (ok && *alive) {
        m_subtitleIndex = index;
        rebuild();
    }
}

void LuVideoPlayerState::quickToggleSubtitle()
{
    if (m_subtitles.isEmpty())
        return;
    selectSubtitle(m_subtitleIndex == -1 ? 0 : -1);
}

void LuVideoPlayerState::applyVolume()
{
    if (m_engine)
        fire(m_engine->setVolume(m_volume * 100.0));
}

void LuVideoPlayerState::toggleMute()
{
    if (m_volume > 0) {
        m_lastVolume = m_volume;
        m_volume = 0;
    } else {
        m_volume = m_lastVolume == 0 ? 1.0 : m_lastVolume;
    }
    applyVolume();
    rebuild();
}

void LuVideoPlayerState::nudgeVolume(double delta)
{
    m_volume = std::clamp(m_volume + delta, 0.0, 1.0);
    // Keys step by 0.05 in binary fractions: keep the ends exact so 0.98 + 0.05 is 1 and 0.03 - 0.05 is 0.
    m_volume = std::round(m_volume * 1e9) / 1e9;
    if (m_volume > 0)
        m_lastVolume = m_volume;
    applyVolume();
    showHud(QVariant(), m_volume);
}

void LuVideoPlayerState::setVolumeFromSlider(double value)
{
    m_volume = std::clamp(value, 0.0, 1.0);
    if (m_volume > 0)
        m_lastVolume = m_volume;
    applyVolume();
    rebuild();
}

void LuVideoPlayerState::startBoost()
{
    if (m_boosting || m_locked)
        return;
    m_boosting = true;
    m_speedBeforeBoost = m_speed;
    if (m_engine)
        fire(m_engine->setRate(2.0));
    rebuild();
}

void LuVideoPlayerState::endBoost()
{
    if (!m_boosting)
        return;
    m_boosting = false;
    if (m_engine)
        fire(m_engine->setRate(m_speedBeforeBoost));
    rebuild();
}

void LuVideoPlayerState::placeSubtitles()
{
    // Subtitles move up while the bottom bar shows.
    if (m_engine && m_mounted)
        m_engine->setSubtitleBottomMargin(m_controlsVisible ? 110 : 40);
}

void LuVideoPlayerState::setControls(bool visible)
{
    if (visible != m_controlsVisible) {
        m_controlsVisible = visible;
        placeSubtitles();
        rebuild();
        if (visible)
            scheduleHide();
        else if (m_hideTimer)
            m_hideTimer->cancel();
    } else if (visible) {
        scheduleHide();
    }
}

void LuVideoPlayerState::scheduleHide()
{
    if (m_hideTimer)
        m_hideTimer->cancel();
    if (!m_mounted)
        return;
    m_hideTimer = m_clock->start(kHideMs, false, [this] {
        if (m_mounted && m_playing && !m_scrubbing && !m_settingsOpen)
            setControls(false);
    });
}

void LuVideoPlayerState::onTapScreen()
{
    setControls(m_locked ? true : !m_controlsVisible);
}

bool LuVideoPlayerState::rippleRunning() const
{
    return m_rippleStartMs >= 0 && m_clock->nowMs() - m_rippleStartMs < kRippleMs;
}

void LuVideoPlayerState::flashSeek(bool forward)
{
    if (rippleRunning() && forward == m_rippleForward) {
        m_rippleSeconds += 10;
    } else {
        m_rippleSeconds = 10;
        m_rippleForward = forward;
    }
    seekBy(forward ? 10 : -10);
    m_rippleStartMs = m_clock->nowMs();
    rebuild();
    emit rippleFlashed();
}

void LuVideoPlayerState::toggleFullscreen()
{
    m_fullscreen = !m_fullscreen;
    rebuild();
    emit fullscreenRequested(m_fullscreen);
}

void LuVideoPlayerState::lock()
{
    m_locked = true;
    m_controlsVisible = true;
    placeSubtitles();
    if (m_boosting)
        endBoost();
    rebuild();
    scheduleHide();
}

void LuVideoPlayerState::unlock()
{
    m_locked = false;
    rebuild();
    scheduleHide();
}

void LuVideoPlayerState::onPointerMoved()
{
    if (!m_locked)
        setControls(true);
}

void LuVideoPlayerState::beginScrub()
{
    m_scrubbing = true;
    if (m_hideTimer)
        m_hideTimer->cancel();
}

void LuVideoPlayerState::endScrub()
{
    m_scrubbing = false;
    scheduleHide();
}

void LuVideoPlayerState::settingsOpened()
{
    m_settingsOpen = true;
    if (m_hideTimer)
        m_hideTimer->cancel();
}

void LuVideoPlayerState::settingsClosed()
{
    m_settingsOpen = false;
    scheduleHide();
}

void LuVideoPlayerState::onVerticalDrag(double dy, bool isEnd)
{
    if (m_locked)
        return;
    const double delta = -dy / 220.0;
    if (isEnd) {
        m_volume = std::clamp(m_volume + delta, 0.0, 1.0);
        if (m_volume > 0)
            m_lastVolume = m_volume;
        applyVolume();
        showHud(QVariant(), m_volume);
    } else {
        m_brightness = std::clamp(m_brightness + delta, 0.0, 1.0);
        showHud(m_brightness, QVariant());
    }
}

void LuVideoPlayerState::showHud(const QVariant &brightness, const QVariant &volume)
{
    m_hudBrightness = brightness.isValid() ? std::optional<double>(brightness.toDouble()) : std::nullopt;
    m_hudVolume = volume.isValid() ? std::optional<double>(volume.toDouble()) : std::nullopt;
    rebuild();
    if (m_hudTimer)
        m_hudTimer->cancel();
    m_hudTimer = m_clock->start(kHudMs, false, [this] {
        if (!m_mounted)
            return;
        m_hudBrightness.reset();
        m_hudVolume.reset();
        rebuild();
    });
}

bool LuVideoPlayerState::onKey(int key, int modifiers)
{
    if (m_locked && key != Qt::Key_Escape) {
        setControls(true);
        return true;
    }
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_Select:
        togglePlay();
        break;
    case Qt::Key_Return:
        if (keypad)
            return false;
        togglePlay();
        break;
    case Qt::Key_Right:
        flashSeek(true);
        break;
    case Qt::Key_Left:
        flashSeek(false);
        break;
    case Qt::Key_Up:
        nudgeVolume(0.05);
        break;
    case Qt::Key_Down:
        nudgeVolume(-0.05);
        break;
    case Qt::Key_F:
        toggleFullscreen();
        break;
    case Qt::Key_M:
        toggleMute();
        break;
    case Qt::Key_Escape:
        if (m_fullscreen)
            toggleFullscreen();
        else
            emit closeRequested();
        break;
    default:
        return false;
    }
    setControls(true);
    return true;
}

void LuVideoPlayerState::onLifecycleInactive()
{
    if (!m_mounted)
        return;
    reportProgress();
    if (m_playing && m_engine)
        fire(m_engine->pause());
}

void LuVideoPlayerState::teardown()
{
    if (!m_mounted)
        return;
    reportProgress();
    m_mounted = false;
    QObject::disconnect(m_lifecycle);
    for (auto *timer : {&m_hideTimer, &m_progressTimer, &m_hudTimer, &m_autoplayTimer})
        if (*timer)
            (*timer)->cancel();
    for (const auto &subscription : std::as_const(m_subscriptions))
        QObject::disconnect(subscription);
    m_subscriptions.clear();
    if (m_engine)
        m_engine->dispose();
    if (m_wakeLock)
        m_wakeLock->disable();
    // Leaving the page leaves full screen and undoes any dimming.
    if (m_fullscreen) {
        m_fullscreen = false;
        emit fullscreenRequested(false);
    }
    m_brightness = 1.0;
    if (*m_alive)
        rebuild();
}

} // namespace lu
