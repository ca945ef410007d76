/*
 * Ties one player page to a playback session and an overlay: calls from the page, the keys and the
 * desktop's controls go down to one of the two, and their signals come back up as this object's
 * own. start() works once and hands the inputs to the session; from then on position updates
 * decide the skip-intro and up-next windows, and entering up-next starts a countdown that ends in
 * goNext(). The countdown, the end of playback and a direct request all meet in goNext(), which
 * lets nextRequested out at most once. teardown() does its work only while the session is mounted,
 * and the destructor calls it too.
 */
#include "lu_video_player_state.h"

#include "engine/mpv_engine.h"
#include "platform/media_controls.h"
#include "platform/wake_lock.h"
#include "session/player_key_map.h"

#include <QGuiApplication>

namespace lu {

namespace {

// Handed to the session as a factory and not called here; engineCreated tells QML when to read the
// engine property.
MediaEngine *surfaceEngine(QObject *parent)
{
    return new MpvEngine(MpvEngine::Output::Surface, parent);
}

// Subtitles sit higher while the bottom bar shows.
constexpr int kSubtitleMarginWithControls = 110;
constexpr int kSubtitleMarginBare = 40;
// Added to a volume of 0 to 1, so twenty key presses cross the whole range.
constexpr double kVolumeKeyStep = 0.05;
// Pixels of vertical drag for the whole range of brightness or volume.
constexpr double kDragRangePx = 220.0;

} // namespace

LuVideoPlayerState::LuVideoPlayerState(QObject *parent)
    : LuVideoPlayerState(surfaceEngine, std::make_shared<SystemPlayerClock>(), parent)
{
}

// m_session is declared, and so initialised, before m_overlay, whose callback reads it. The one
// clock is shared by the session, the overlay and the autoplay countdown, so a virtual clock moves
// all three together.
LuVideoPlayerState::LuVideoPlayerState(EngineFactory factory, std::shared_ptr<PlayerClock> clock, QObject *parent)
    : QObject(parent),
      m_clock(clock),
      m_session(new PlaybackSession(std::move(factory), clock, this)),
      m_overlay(new PlayerOverlay(clock, [this] { return m_session->playing(); }, this))
{
    connect(m_session, &PlaybackSession::engineCreated, this, &LuVideoPlayerState::engineCreated);
    connect(m_session, &PlaybackSession::transportChanged, this, &LuVideoPlayerState::transportChanged);
    // transportChanged reports more than readiness, so this slot is called many times; its own
    // flag makes it act once.
    connect(m_session, &PlaybackSession::transportChanged, this, &LuVideoPlayerState::applyStartingSubtitle);
    connect(m_session, &PlaybackSession::settingsChanged, this, &LuVideoPlayerState::settingsChanged);
    connect(m_session, &PlaybackSession::bufferChanged, this, &LuVideoPlayerState::bufferChanged);
    connect(m_session, &PlaybackSession::videoDecoderChanged, this, &LuVideoPlayerState::videoDecoderChanged);
    connect(m_session, &PlaybackSession::progress, this, &LuVideoPlayerState::progress);
    // The only place that evaluates the windows: a new hasNext or introEnd shows its effect at the
    // next position update, not when it is set.
    connect(m_session, &PlaybackSession::positionChanged, this, [this](qint64 us) {
        emit positionChanged();
        evaluateWindows(us);
    });
    connect(m_session, &PlaybackSession::playbackStarted, m_overlay, &PlayerOverlay::scheduleHide);
    // Covers an up-next window shorter than the countdown: playback ends first and moves on from
    // here. Once the person has dismissed autoplay, the page stays at the end instead.
    connect(m_session, &PlaybackSession::completed, this, [this] {
        if (m_hasNext && !m_autoplayDismissed)
            goNext();
    });
    connect(m_overlay, &PlayerOverlay::changed, this, &LuVideoPlayerState::overlayChanged);
    connect(m_overlay, &PlayerOverlay::controlsVisibleChanged, this, &LuVideoPlayerState::placeSubtitles);
    connect(m_overlay, &PlayerOverlay::fullscreenRequested, this, &LuVideoPlayerState::fullscreenRequested);
    connect(m_overlay, &PlayerOverlay::rippleFlashed, this, &LuVideoPlayerState::rippleFlashed);
}

LuVideoPlayerState::~LuVideoPlayerState()
{
    // A state being destroyed still makes its last progress report and leaves full screen, but re-evaluates
    // no binding.
    disconnect(m_overlay, &PlayerOverlay::changed, this, nullptr);
    // A null slot drops both connections of this signal to this object, the relay and
    // applyStartingSubtitle().
    disconnect(m_session, &PlaybackSession::transportChanged, this, nullptr);
    disconnect(m_session, &PlaybackSession::settingsChanged, this, nullptr);
    // Must run here, while the session and overlay still exist: QObject deletes its children after
    // this body and after this class's members are gone.
    teardown();
}

void LuVideoPlayerState::setSubtitles(QList<LuSubtitle> subtitles)
{
    m_subtitles = std::move(subtitles);
    emit inputsChanged();
}

QVariantList LuVideoPlayerState::subtitlesVariant() const
{
    QVariantList list;
    // Entries keep their LuSubtitle type, which setSubtitlesVariant() recognises, so a list read
    // from the property can be written back.
    for (const LuSubtitle &s : m_subtitles)
        list.append(QVariant::fromValue(s));
    return list;
}

void LuVideoPlayerState::setSubtitlesVariant(const QVariantList &list)
{
    QList<LuSubtitle> subtitles;
    for (const QVariant &value : list) {
        // Takes both LuSubtitle values and plain JavaScript objects. A missing key gives an empty
        // string, and an odd entry is kept rather than dropped, so indexes still match the
        // caller's list.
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

void LuVideoPlayerState::setHasNext(bool hasNext)
{
    if (hasNext == m_hasNext)
        return;
    m_hasNext = hasNext;
    emit inputsChanged();
}

void LuVideoPlayerState::setIntroEnd(qint64 us)
{
    // Zero and negative values mean no intro, and the property then reads back as 0.
    m_introEndUs = us > 0 ? std::optional<qint64>(us) : std::nullopt;
    emit inputsChanged();
}

// With no value the result is an invalid QVariant, undefined in QML, so the page can tell a hidden
// indicator from a level of 0.
QVariant LuVideoPlayerState::hudBrightnessVariant() const
{
    const auto value = m_overlay->hudBrightness();
    return value ? QVariant(*value) : QVariant();
}

QVariant LuVideoPlayerState::hudVolumeVariant() const
{
    const auto value = m_overlay->hudVolume();
    return value ? QVariant(*value) : QVariant();
}

// m_started is never cleared, so a page that was torn down cannot be started again.
void LuVideoPlayerState::start()
{
    if (m_started)
        return;
    m_started = true;
    // Under a plain QCoreApplication the cast gives null and the page runs without pausing on
    // deactivation. The connection is kept because teardown() must cut it while both the
    // application and this object live on.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_lifecycle = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive)
                onLifecycleInactive();
        });
    }
    m_wakeLock = new WakeLock(this);
    m_wakeLock->enable();
    // Comes before the session's start, since playbackStarted schedules the overlay's hiding.
    m_overlay->setActive(true);
    // The session gets these values once; writing the properties later does not reach it. Any
    // hardwareDecoding value other than "off", an empty one included, leaves hardware decoding on.
    m_session->start({.source = m_source,
                      .startPositionUs = m_startPositionUs,
                      .reportsProgress = m_reportsProgress,
                      .initialSpeed = m_initialSpeed,
                      .initialVolume = m_initialVolume,
                      .initialMuted = m_initialMuted,
                      .hardwareDecoding = m_hardwareDecoding != QLatin1String("off")});
    // controlsVisibleChanged tells only of later changes, so the margin for the present state is
    // set here.
    placeSubtitles();
    if (m_mediaControlsAllowed)
        startMediaControls();
}

// Requests come in through connections to this object and changes go out through
// updateMediaControls(), whose call at the end publishes what was already true. The position is
// not pushed: the controls ask for it through the callback.
void LuVideoPlayerState::startMediaControls()
{
    MediaControls::Track track{.title = m_title,
                               .series = m_seriesTitle,
                               .season = m_seasonNumber,
                               .episode = m_episodeNumber,
                               .artUrl = m_artUrl};
    auto *controls = new MediaControls(std::move(track), [this] { return m_session->position(); }, this);
    m_mediaControls = controls;
    // What the desktop asks goes the way the page's own controls go.
    connect(controls, &MediaControls::playPauseRequested, this, &LuVideoPlayerState::togglePlay);
    connect(controls, &MediaControls::playRequested, this, [this] { m_session->play(); });
    connect(controls, &MediaControls::pauseRequested, this, [this] {
        m_session->pause();
        m_session->reportProgress();
    });
    // Full screen is left before closeRequested, because the page may be torn down during that
    // signal.
    connect(controls, &MediaControls::stopRequested, this, [this] {
        if (m_overlay->fullscreen())
            toggleFullscreen();
        emit closeRequested();
    });
    connect(controls, &MediaControls::nextRequested, this, &LuVideoPlayerState::goNext);
    connect(controls, &MediaControls::raiseRequested, this, &LuVideoPlayerState::raiseRequested);
    connect(controls, &MediaControls::seekRequested, this, &LuVideoPlayerState::seekTo);
    connect(controls, &MediaControls::volumeRequested, this, &LuVideoPlayerState::setVolumeFromSlider);
    // Volume and speed set from the desktop count as the person's own choice: volumePicked and
    // speedPicked go out as they do for the page's controls.
    connect(controls, &MediaControls::rateRequested, this, &LuVideoPlayerState::setSpeed);
    // The desktop names the state it wants while the overlay only toggles, so a request for the
    // present state must do nothing.
    connect(controls, &MediaControls::fullscreenRequested, this, [this](bool on) {
        if (on != m_overlay->fullscreen())
            toggleFullscreen();
    });
    // Changes only: nothing here runs on the position's ticks, and the controls send only what differs.
    const auto update = [this] { updateMediaControls(); };
    // The context is the controls object, so these connections end with it. Between teardown() and
    // its deferred deletion, the null check in updateMediaControls() stops them.
    connect(m_session, &PlaybackSession::transportChanged, controls, update);
    connect(m_session, &PlaybackSession::settingsChanged, controls, update);
    connect(m_overlay, &PlayerOverlay::fullscreenRequested, controls, update);
    connect(this, &LuVideoPlayerState::inputsChanged, controls, update);
    connect(m_session, &PlaybackSession::seeked, controls, &MediaControls::announceSeek);
    updateMediaControls();
}

void LuVideoPlayerState::updateMediaControls()
{
    if (!m_mediaControls)
        return;
    const bool usable = m_session->ready() && !m_session->hasError();
    const bool live = m_session->live();
    MediaControls::State state;
    state.status = !usable ? MediaControls::Status::Stopped
                           : m_session->playing() ? MediaControls::Status::Playing : MediaControls::Status::Paused;
    state.lengthUs = live ? 0 : m_session->duration();
    state.canPlay = usable;
    // A live stream or an unknown duration rules out seeking, even while playback itself works.
    state.canSeek = usable && !live && m_session->duration() > 0;
    state.canGoNext = m_hasNext;
    state.volume = m_session->volume();
    state.rate = m_session->speed();
    // With no speeds given, the default rates of State stay in place.
    if (!m_speeds.isEmpty())
        state.rates = m_speeds;
    state.fullscreen = m_overlay->fullscreen();
    m_mediaControls->update(state);
}

void LuVideoPlayerState::placeSubtitles()
{
    m_session->setSubtitleBottomMargin(m_overlay->controlsVisible() ? kSubtitleMarginWithControls
                                                                    : kSubtitleMarginBare);
}

// Works on edges: the countdown starts at the update where upNext turns true and stops where it
// turns false, for example after a seek back. m_windows must therefore keep the old value until
// both comparisons are done.
void LuVideoPlayerState::evaluateWindows(qint64 positionUs)
{
    const PlaybackWindows now = playbackWindowsAt(positionUs, m_session->duration(), {m_introEndUs, m_hasNext});
    if (now == m_windows)
        return;
    if (now.upNext && !m_windows.upNext && !m_autoplayDismissed)
        startAutoplay();
    // Leaving the window is no dismissal, so entering it again starts a fresh countdown.
    if (!now.upNext && m_windows.upNext)
        cancelAutoplay(false);
    // Asked after the countdown calls, whose signals may run page code. Once the session is
    // unmounted the windows stay as they were and nothing is emitted.
    if (m_session->mounted()) {
        m_windows = now;
        emit windowsChanged();
    }
}

// 0 means that no countdown is running; it is the initial value and the one cancelAutoplay() sets.
void LuVideoPlayerState::setCountdown(int value)
{
    if (value == m_countdown)
        return;
    m_countdown = value;
    emit countdownChanged();
}

// Shows 8 at once, then each tick takes one off: 7 after the first, 0 after the eighth, which
// stops the timer and calls goNext().
void LuVideoPlayerState::startAutoplay()
{
    if (m_autoplayTimer)
        m_autoplayTimer->cancel();
    setCountdown(kCountdownStart);
    m_autoplayTimer = m_clock->start(1000, true, [this] {
        if (!m_session->mounted())
            return;
        setCountdown(m_countdown - 1);
        if (m_countdown < 1) {
            // Cancelled but not reset: destroying the timer here would destroy the callback that
            // is still running.
            m_autoplayTimer->cancel();
            goNext();
        }
    });
}

// With reset, autoplay is off for the rest of the page's life: neither the window nor the end of
// playback moves on by itself. An explicit goNext() still works.
void LuVideoPlayerState::cancelAutoplay(bool reset)
{
    if (m_autoplayTimer)
        m_autoplayTimer->cancel();
    if (reset)
        m_autoplayDismissed = true;
    if (m_session->mounted())
        setCountdown(0);
}

void LuVideoPlayerState::goNext()
{
    if (m_navigatingNext)
        return;
    // Set before the signal, so a handler that leads back here, or a tick that meets the end of
    // playback, cannot ask twice.
    m_navigatingNext = true;
    if (m_autoplayTimer)
        m_autoplayTimer->cancel();
    if (m_hasNext)
        emit nextRequested();
}

void LuVideoPlayerState::retry()
{
    m_session->retry();
}

void LuVideoPlayerState::togglePlay()
{
    m_session->togglePlay();
    m_overlay->scheduleHide();
}

void LuVideoPlayerState::seekBy(int seconds)
{
    m_session->seekBy(seconds);
}

void LuVideoPlayerState::seekTo(qint64 positionUs)
{
    m_session->seekTo(positionUs);
}

void LuVideoPlayerState::skipIntro()
{
    if (m_introEndUs)
        m_session->seekTo(*m_introEndUs);
    m_overlay->scheduleHide();
}

// Only picks pass through here; the initial speed goes to the session in start() and emits no
// speedPicked.
void LuVideoPlayerState::setSpeed(double speed)
{
    m_session->setSpeed(speed);
    emit speedPicked(speed);
}

int LuVideoPlayerState::subtitleFor(const QString &language, const QList<LuSubtitle> &tracks)
{
    const QString wanted = language.trimmed();
    if (wanted.isEmpty())
        return -1;
    // A full pass for the exact tag comes first, so it wins over an earlier track of the same
    // language: with en-US and en-GB, "en-gb" gives 1, while "en" matches neither here and gets 0
    // from the second pass.
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i].language.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // Cuts at a hyphen and then at an underscore, so "pt-BR" and "pt_BR" both become "pt".
    const auto primary = [](const QString &tag) { return tag.trimmed().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0); };
    const QString wantedPrimary = primary(wanted);
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (primary(tracks[i].language).compare(wantedPrimary, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void LuVideoPlayerState::applyStartingSubtitle()
{
    // Tracks are added to an open file, so the first choice waits for playback to be ready.
    if (m_startingSubtitleApplied || !m_session->ready())
        return;
    // Set whether or not a track matches, so a later transport change cannot override what the
    // person has chosen since.
    m_startingSubtitleApplied = true;
    const int index = subtitleFor(m_subtitleLanguage, m_subtitles);
    // Goes straight to the session: selectSubtitle() would emit subtitlePicked and report a choice
    // nobody made.
    if (index >= 0)
        m_session->selectSubtitle(index, m_subtitles);
}

void LuVideoPlayerState::selectSubtitle(int index)
{
    // -1 turns subtitles off; with three tracks, -1 to 2 are accepted and the rest is ignored.
    if (index < -1 || index >= m_subtitles.size())
        return;
    m_session->selectSubtitle(index, m_subtitles);
    emit subtitlePicked(index == -1 ? QString() : m_subtitles.at(index).language);
}

void LuVideoPlayerState::quickToggleSubtitle()
{
    if (m_subtitles.isEmpty())
        return;
    if (m_session->subtitleIndex() != -1) {
        selectSubtitle(-1);
        return;
    }
    // On again: the language this page started with when it has one, else the first track.
    selectSubtitle(std::max(0, subtitleFor(m_subtitleLanguage, m_subtitles)));
}

// Call after the session has changed, since it reads the result back. Muted means a volume of 0,
// so a slider dragged to the bottom counts as well.
void LuVideoPlayerState::volumeChangedByUser()
{
    emit volumePicked(m_session->lastVolume(), m_session->volume() == 0);
}

void LuVideoPlayerState::toggleMute()
{
    m_session->toggleMute();
    volumeChangedByUser();
}

void LuVideoPlayerState::nudgeVolume(double delta)
{
    m_session->setVolume(m_session->volume() + delta);
    // Shows the volume read back from the session, not the sum passed to it.
    m_overlay->showHud(std::nullopt, m_session->volume());
    volumeChangedByUser();
}

void LuVideoPlayerState::setVolumeFromSlider(double value)
{
    m_session->setVolume(value);
    volumeChangedByUser();
}

void LuVideoPlayerState::startBoost()
{
    if (!m_overlay->locked())
        m_session->startBoost();
}

// Not held back by the lock, unlike startBoost(), so releasing the press always reaches the
// session.
void LuVideoPlayerState::endBoost()
{
    m_session->endBoost();
}

void LuVideoPlayerState::setControls(bool visible)
{
    m_overlay->setControls(visible);
}

void LuVideoPlayerState::scheduleHide()
{
    m_overlay->scheduleHide();
}

void LuVideoPlayerState::onTapScreen()
{
    m_overlay->onTapScreen();
}

void LuVideoPlayerState::flashSeek(bool forward)
{
    // Double taps and arrow keys on a live stream: no seek, and no ripple pretending one happened.
    if (m_session->live())
        return;
    m_session->seekBy(forward ? 10 : -10);
    m_overlay->flashRipple(forward);
}

void LuVideoPlayerState::toggleFullscreen()
{
    m_overlay->toggleFullscreen();
}

void LuVideoPlayerState::lock()
{
    m_overlay->lock();
    m_session->endBoost();
}

void LuVideoPlayerState::unlock()
{
    m_overlay->unlock();
}

void LuVideoPlayerState::onPointerMoved()
{
    m_overlay->onPointerMoved();
}

void LuVideoPlayerState::beginScrub()
{
    m_overlay->beginScrub();
}

void LuVideoPlayerState::endScrub()
{
    m_overlay->endScrub();
}

void LuVideoPlayerState::settingsOpened()
{
    m_overlay->settingsOpened();
}

void LuVideoPlayerState::settingsClosed()
{
    m_overlay->settingsClosed();
}

// Each call carries one movement, applied to the present value. Down is positive, hence the minus
// sign: 55 pixels up gives 55 / 220, a rise of 0.25. isEnd picks volume, otherwise brightness.
void LuVideoPlayerState::onVerticalDrag(double dy, bool isEnd)
{
    if (m_overlay->locked())
        return;
    const double delta = -dy / kDragRangePx;
    if (isEnd) {
        m_session->setVolume(m_session->volume() + delta);
        m_overlay->showHud(std::nullopt, m_session->volume());
        volumeChangedByUser();
    } else {
        m_overlay->adjustBrightness(delta);
    }
}

void LuVideoPlayerState::toggleMini()
{
    if (m_miniAvailable)
        emit miniToggleRequested();
}

bool LuVideoPlayerState::onKey(int key, int modifiers)
{
    const PlayerKeyAction action = playerKeyAction(key, Qt::KeyboardModifiers(modifiers));
    // Tested before the switch, so a locked page also takes keys that have no action here. Back is
    // let through, so the page can still be left.
    if (m_overlay->locked() && action != PlayerKeyAction::Back) {
        // Locked: every key only brings the unlock button back.
        m_overlay->setControls(true);
        return true;
    }
    switch (action) {
    case PlayerKeyAction::None:
        return false;
    case PlayerKeyAction::TogglePlay:
        togglePlay();
        break;
    case PlayerKeyAction::SeekForward:
        flashSeek(true);
        break;
    case PlayerKeyAction::SeekBack:
        flashSeek(false);
        break;
    case PlayerKeyAction::VolumeUp:
        nudgeVolume(kVolumeKeyStep);
        break;
    case PlayerKeyAction::VolumeDown:
        nudgeVolume(-kVolumeKeyStep);
        break;
    case PlayerKeyAction::ToggleFullscreen:
        toggleFullscreen();
        break;
    case PlayerKeyAction::ToggleMute:
        toggleMute();
        break;
    case PlayerKeyAction::ToggleMini:
        // Without a small player the key is left to others and the controls stay as they are.
        if (!m_miniAvailable)
            return false;
        toggleMini();
        break;
    // Undoes one level per press: the small player, then full screen, then the page itself.
    case PlayerKeyAction::Back:
        if (m_mini)
            toggleMini();
        else if (m_overlay->fullscreen())
            toggleFullscreen();
        else
            emit closeRequested();
        break;
    }
    // Runs after closeRequested too, so a handler must not delete this object directly during that
    // signal.
    m_overlay->setControls(true);
    return true;
}

void LuVideoPlayerState::onLifecycleInactive()
{
    // The small player is there to be watched while another program has the keyboard.
    if (!m_session->mounted() || m_mini)
        return;
    m_session->reportProgress();
    // Playback paused here is not resumed when the application becomes active again.
    if (m_session->playing())
        m_session->pause();
}

void LuVideoPlayerState::teardown()
{
    if (!m_session->mounted())
        return;
    // Cut first, together with the countdown, so neither can call into a session that is being
    // taken down.
    QObject::disconnect(m_lifecycle);
    if (m_autoplayTimer)
        m_autoplayTimer->cancel();
    m_session->teardown();
    m_overlay->teardown();
    // Null when the page was never started.
    if (m_wakeLock)
        m_wakeLock->disable();
    // The desktop's controls go with the page (and the bus name with the last page); deleted from the event loop,
    // since this may run inside one of their own requests (Stop closing a page that is not on a stack).
    if (auto *controls = std::exchange(m_mediaControls, nullptr)) {
        // Requests arriving before the deferred deletion no longer reach this object.
        controls->disconnect(this);
        controls->deleteLater();
    }
}

} // namespace lu
