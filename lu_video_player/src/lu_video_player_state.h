// The state behind one player page. QML builds one per page, sets the inputs, calls start(), and destroys it with
// the page. It composes the playback session (engine and transport), the overlay (controls, lock, gestures'
// indicators), the skip-intro and up-next windows with the autoplay countdown, and the key map.
// Properties notify in groups, so that a countdown tick or a position update re-evaluates only what shows them.
#pragma once

#include "models/lu_subtitle.h"
#include "session/playback_session.h"
#include "session/playback_windows.h"
#include "session/player_clock.h"
#include "session/player_overlay.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace lu {

class MediaControls;
class WakeLock;

class LuVideoPlayerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // Inputs, set before start() and never changed afterwards.
    Q_PROPERTY(QString source MEMBER m_source)
    Q_PROPERTY(qint64 startPosition MEMBER m_startPositionUs)
    Q_PROPERTY(bool reportsProgress MEMBER m_reportsProgress)
    Q_PROPERTY(double initialSpeed MEMBER m_initialSpeed)
    // The volume (0-1) the page starts at, and whether it starts muted (the volume then returns on unmuting).
    Q_PROPERTY(double initialVolume MEMBER m_initialVolume)
    Q_PROPERTY(bool initialMuted MEMBER m_initialMuted)
    // The language of the subtitle track shown from the start ("fa", "en-US"); none when empty or not offered.
    Q_PROPERTY(QString subtitleLanguage MEMBER m_subtitleLanguage)
    Q_PROPERTY(QVariantList subtitles READ subtitlesVariant WRITE setSubtitlesVariant NOTIFY inputsChanged)
    Q_PROPERTY(bool hasNext READ hasNext WRITE setHasNext NOTIFY inputsChanged)
    Q_PROPERTY(qint64 introEnd READ introEndOrZero WRITE setIntroEnd NOTIFY inputsChanged)
    // "auto": the engine decodes on the graphics hardware where it can and in software elsewhere; "off": software.
    Q_PROPERTY(QString hardwareDecoding MEMBER m_hardwareDecoding)
    // The desktop's media controls (MPRIS, platform/media_controls.h) for this page, with what plays as they show
    // it: the title, the series, season and episode of an episode, a picture, and the speeds offered.
    Q_PROPERTY(bool mediaControls MEMBER m_mediaControlsAllowed)
    Q_PROPERTY(QString title MEMBER m_title)
    Q_PROPERTY(QString seriesTitle MEMBER m_seriesTitle)
    Q_PROPERTY(int seasonNumber MEMBER m_seasonNumber)
    Q_PROPERTY(int episodeNumber MEMBER m_episodeNumber)
    Q_PROPERTY(QString artUrl MEMBER m_artUrl)
    Q_PROPERTY(QList<double> speeds MEMBER m_speeds)

    // The engine, for the video surface.
    Q_PROPERTY(QObject *engine READ engineObject NOTIFY engineCreated)

    // Transport.
    Q_PROPERTY(bool ready READ ready NOTIFY transportChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY transportChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY transportChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY transportChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY transportChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY transportChanged)
    Q_PROPERTY(bool boosting READ boosting NOTIFY transportChanged)
    Q_PROPERTY(bool live READ live NOTIFY transportChanged)
    // Time: several updates a second; only the time label and the progress bar follow them.
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 buffer READ buffer NOTIFY bufferChanged)
    // Settings.
    Q_PROPERTY(double speed READ speed NOTIFY settingsChanged)
    Q_PROPERTY(double volume READ volume NOTIFY settingsChanged)
    Q_PROPERTY(int subtitleIndex READ subtitleIndex NOTIFY settingsChanged)
    // The video decoder in use: "no" for software, else the hardware interface; empty until video decodes.
    Q_PROPERTY(QString videoDecoder READ videoDecoder NOTIFY videoDecoderChanged)
    // Overlay.
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY overlayChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY overlayChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY overlayChanged)
    // The small player: whether the caller offers one, and whether it is showing (the caller's window decides).
    Q_PROPERTY(bool miniAvailable MEMBER m_miniAvailable NOTIFY miniChanged)
    Q_PROPERTY(bool mini MEMBER m_mini NOTIFY miniChanged)
    Q_PROPERTY(QVariant hudBrightness READ hudBrightnessVariant NOTIFY overlayChanged)
    Q_PROPERTY(QVariant hudVolume READ hudVolumeVariant NOTIFY overlayChanged)
    Q_PROPERTY(bool rippleForward READ rippleForward NOTIFY overlayChanged)
    Q_PROPERTY(int rippleSeconds READ rippleSeconds NOTIFY overlayChanged)
    Q_PROPERTY(double brightness READ brightness NOTIFY overlayChanged)
    // Windows and the countdown.
    Q_PROPERTY(bool showSkipIntro READ showSkipIntro NOTIFY windowsChanged)
    Q_PROPERTY(bool showUpNext READ showUpNext NOTIFY windowsChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)

public:
    using EngineFactory = PlaybackSession::EngineFactory;

    explicit LuVideoPlayerState(QObject *parent = nullptr);
    // Tests: a scripted engine and virtual time.
    LuVideoPlayerState(EngineFactory factory, std::shared_ptr<PlayerClock> clock, QObject *parent = nullptr);
    ~LuVideoPlayerState() override;

    void setSubtitles(QList<LuSubtitle> subtitles);
    // The first track in `tracks` of `language`: the same tag ("pt-BR" for "pt-br"), else the same primary
    // language ("fa" for "fa-IR" and the other way round); -1 when none is, or the language is empty.
    static int subtitleFor(const QString &language, const QList<LuSubtitle> &tracks);

    // How a failed source is asked whether it is being prepared (tests script it).
    void setPreparingProbe(PlaybackSession::PreparingProbe probe) { m_session->setPreparingProbe(std::move(probe)); }

    // Page lifetime.
    Q_INVOKABLE void start();
    Q_INVOKABLE void teardown();

    // Operations the controls use; none waits for the engine.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seekBy(int seconds);
    Q_INVOKABLE void seekTo(qint64 positionUs);
    Q_INVOKABLE void skipIntro();
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void selectSubtitle(int index);
    Q_INVOKABLE void quickToggleSubtitle();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void nudgeVolume(double delta);
    Q_INVOKABLE void setVolumeFromSlider(double value);
    Q_INVOKABLE void startBoost();
    Q_INVOKABLE void endBoost();
    Q_INVOKABLE void goNext();
    Q_INVOKABLE void cancelAutoplay(bool reset = true);
    Q_INVOKABLE void retry();

    // Overlay and input.
    Q_INVOKABLE void setControls(bool visible);
    Q_INVOKABLE void scheduleHide();
    Q_INVOKABLE void onTapScreen();
    Q_INVOKABLE void flashSeek(bool forward);
    Q_INVOKABLE void toggleFullscreen();
    // Asks the caller for the small player, or back from it; nothing when the caller offers none.
    Q_INVOKABLE void toggleMini();
    Q_INVOKABLE void lock();
    Q_INVOKABLE void unlock();
    Q_INVOKABLE void onPointerMoved();
    Q_INVOKABLE void beginScrub();
    Q_INVOKABLE void endScrub();
    Q_INVOKABLE void settingsOpened();
    Q_INVOKABLE void settingsClosed();
    // dy: vertical movement of this update in pixels (down is positive).
    Q_INVOKABLE void onVerticalDrag(double dy, bool isEnd);
    // Key-down and auto-repeat events; returns whether the key was taken.
    Q_INVOKABLE bool onKey(int key, int modifiers);
    // Window or application lost the user (deactivated, minimised, suspended).
    Q_INVOKABLE void onLifecycleInactive();

    bool ready() const { return m_session->ready(); }
    bool hasError() const { return m_session->hasError(); }
    bool preparing() const { return m_session->preparing(); }
    bool playing() const { return m_session->playing(); }
    bool buffering() const { return m_session->buffering(); }
    bool boosting() const { return m_session->boosting(); }
    bool live() const { return m_session->live(); }
    qint64 position() const { return m_session->position(); }
    qint64 buffer() const { return m_session->buffer(); }
    qint64 duration() const { return m_session->duration(); }
    double speed() const { return m_session->speed(); }
    double volume() const { return m_session->volume(); }
    double lastVolume() const { return m_session->lastVolume(); }
    int subtitleIndex() const { return m_session->subtitleIndex(); }
    QString videoDecoder() const { return m_session->videoDecoder(); }
    bool controlsVisible() const { return m_overlay->controlsVisible(); }
    bool locked() const { return m_overlay->locked(); }
    bool fullscreen() const { return m_overlay->fullscreen(); }
    std::optional<double> hudBrightness() const { return m_overlay->hudBrightness(); }
    std::optional<double> hudVolume() const { return m_overlay->hudVolume(); }
    bool rippleForward() const { return m_overlay->rippleForward(); }
    int rippleSeconds() const { return m_overlay->rippleSeconds(); }
    double brightness() const { return m_overlay->brightness(); }
    bool showSkipIntro() const { return m_windows.skipIntro; }
    bool showUpNext() const { return m_windows.upNext; }
    int countdown() const { return m_countdown; }
    bool hasNext() const { return m_hasNext; }

    static constexpr int kCountdownStart = 8;

signals:
    void inputsChanged();
    void engineCreated();
    void transportChanged();
    void positionChanged();
    void bufferChanged();
    void settingsChanged();
    void overlayChanged();
    void windowsChanged();
    void countdownChanged();
    void videoDecoderChanged();
    // To the caller.
    void progress(qint64 positionUs, qint64 durationUs);
    void nextRequested();
    void speedPicked(double speed);
    // The person changed the volume: its level (kept while muted) and whether it is muted now.
    void volumePicked(double level, bool muted);
    // The person chose a subtitle track: its language, empty for none.
    void subtitlePicked(const QString &language);
    // To the page.
    void closeRequested();
    void rippleFlashed();
    void fullscreenRequested(bool on);
    // Into the small player, or back out of it.
    void miniToggleRequested();
    void miniChanged();
    // The desktop asked for the player's window (media controls).
    void raiseRequested();

private:
    void evaluateWindows(qint64 positionUs);
    void startAutoplay();
    void setCountdown(int value);
    void placeSubtitles();
    void setHasNext(bool hasNext);
    void startMediaControls();
    void updateMediaControls();
    void volumeChangedByUser();
    void applyStartingSubtitle();

    QVariantList subtitlesVariant() const;
    void setSubtitlesVariant(const QVariantList &list);
    qint64 introEndOrZero() const { return m_introEndUs.value_or(0); }
    void setIntroEnd(qint64 us);
    QObject *engineObject() const { return m_session->engine(); }
    QVariant hudBrightnessVariant() const;
    QVariant hudVolumeVariant() const;

    // Inputs.
    QString m_source;
    qint64 m_startPositionUs = 0;
    bool m_reportsProgress = false;
    double m_initialSpeed = 1.0;
    double m_initialVolume = 1.0;
    bool m_initialMuted = false;
    QString m_subtitleLanguage;
    bool m_startingSubtitleApplied = false;
    QList<LuSubtitle> m_subtitles;
    bool m_hasNext = false;
    bool m_miniAvailable = false;
    bool m_mini = false;
    std::optional<qint64> m_introEndUs;
    QString m_hardwareDecoding = QStringLiteral("auto");
    bool m_mediaControlsAllowed = false;
    QString m_title;
    QString m_seriesTitle;
    int m_seasonNumber = 0;
    int m_episodeNumber = 0;
    QString m_artUrl;
    QList<double> m_speeds;

    std::shared_ptr<PlayerClock> m_clock;
    PlaybackSession *m_session;
    PlayerOverlay *m_overlay;
    WakeLock *m_wakeLock = nullptr;
    MediaControls *m_mediaControls = nullptr;
    QMetaObject::Connection m_lifecycle;

    bool m_started = false;
    PlaybackWindows m_windows;
    int m_countdown = 0;
    bool m_autoplayDismissed = false;
    bool m_navigatingNext = false;
    std::unique_ptr<PlayerClock::Timer> m_autoplayTimer;
};

} // namespace lu
