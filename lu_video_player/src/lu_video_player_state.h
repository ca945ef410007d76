// The playback session behind one player page: opens the source, follows the engine, reports progress, runs the
// skip-intro and up-next windows with the autoplay countdown, and carries out what the controls ask for.
// QML builds one per page, sets the inputs, calls start(), and destroys it with the page.
#pragma once

#include "engine/media_engine.h"
#include "models/lu_player_labels.h"
#include "models/lu_subtitle.h"
#include "session/player_clock.h"
#include "theme/lu_player_theme.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lu {

class WakeLock;

class LuVideoPlayerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // Inputs, set before start() and never changed afterwards.
    Q_PROPERTY(QString source MEMBER m_source)
    Q_PROPERTY(QString title MEMBER m_title)
    Q_PROPERTY(qint64 startPosition MEMBER m_startPositionUs)
    Q_PROPERTY(QVariantList subtitles READ subtitlesVariant WRITE setSubtitlesVariant NOTIFY inputsChanged)
    Q_PROPERTY(bool reportsProgress MEMBER m_reportsProgress)
    Q_PROPERTY(bool hasNext MEMBER m_hasNext NOTIFY inputsChanged)
    Q_PROPERTY(QString nextTitle MEMBER m_nextTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString nextPosterUrl MEMBER m_nextPosterUrl NOTIFY inputsChanged)
    Q_PROPERTY(qint64 introEnd READ introEndOrZero WRITE setIntroEnd NOTIFY inputsChanged)
    Q_PROPERTY(double initialSpeed MEMBER m_initialSpeed)
    Q_PROPERTY(QString backdropUrl MEMBER m_backdropUrl NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList speeds MEMBER m_speeds NOTIFY inputsChanged)
    Q_PROPERTY(lu::LuPlayerLabels labels MEMBER m_labels NOTIFY inputsChanged)
    Q_PROPERTY(lu::LuPlayerTheme theme MEMBER m_theme NOTIFY inputsChanged)

    // The engine, for the video surface.
    Q_PROPERTY(QObject *engine READ engineObject NOTIFY engineCreated)

    // Session state.
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY stateChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY stateChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY stateChanged)
    Q_PROPERTY(bool scrubbing READ scrubbing NOTIFY stateChanged)
    Q_PROPERTY(double speed READ speed NOTIFY stateChanged)
    Q_PROPERTY(double volume READ volume NOTIFY stateChanged)
    Q_PROPERTY(int subtitleIndex READ subtitleIndex NOTIFY stateChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged)
    Q_PROPERTY(bool showSkipIntro READ showSkipIntro NOTIFY stateChanged)
    Q_PROPERTY(bool showUpNext READ showUpNext NOTIFY stateChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY stateChanged)
    Q_PROPERTY(bool boosting READ boosting NOTIFY stateChanged)
    Q_PROPERTY(QVariant hudBrightness READ hudBrightnessVariant NOTIFY stateChanged)
    Q_PROPERTY(QVariant hudVolume READ hudVolumeVariant NOTIFY stateChanged)
    Q_PROPERTY(bool rippleForward READ rippleForward NOTIFY stateChanged)
    Q_PROPERTY(int rippleSeconds READ rippleSeconds NOTIFY stateChanged)
    Q_PROPERTY(double brightness READ brightness NOTIFY stateChanged)
    // Updated several times a second; only the time label and the progress bar follow them.
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 buffer READ buffer NOTIFY bufferChanged)

public:
    using EngineFactory = std::function<MediaEngine *(QObject *parent)>;

    explicit LuVideoPlayerState(QObject *parent = nullptr);
    // Tests: a scripted engine and virtual time.
    LuVideoPlayerState(EngineFactory factory, std::shared_ptr<PlayerClock> clock, QObject *parent = nullptr);
    ~LuVideoPlayerState() override;

    // The engine the pages use unless told otherwise.
    static void setDefaultEngineFactory(EngineFactory factory);

    void setSubtitles(QList<LuSubtitle> subtitles);
    void setIntroEndUs(std::optional<qint64> introEnd) { m_introEndUs = introEnd; }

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
    Q_INVOKABLE void lock();
    Q_INVOKABLE void unlock();
    Q_INVOKABLE void onPointerMoved();
    Q_INVOKABLE void beginScrub();
    Q_INVOKABLE void endScrub();
    Q_INVOKABLE void settingsOpened();
    Q_INVOKABLE void settingsClosed();
    // dy: vertical movement of this update in pixels (down is positive).
    Q_INVOKABLE void onVerticalDrag(double dy, bool isEnd);
    Q_INVOKABLE void showHud(const QVariant &brightness, const QVariant &volume);
    // Key-down and auto-repeat events; returns whether the key was taken.
    Q_INVOKABLE bool onKey(int key, int modifiers);
    // Window or application lost the user (deactivated, minimised, suspended).
    Q_INVOKABLE void onLifecycleInactive();

    bool ready() const { return m_ready; }
    bool hasError() const { return m_hasError; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool locked() const { return m_locked; }
    bool fullscreen() const { return m_fullscreen; }
    bool scrubbing() const { return m_scrubbing; }
    double speed() const { return m_speed; }
    double volume() const { return m_volume; }
    double lastVolume() const { return m_lastVolume; }
    int subtitleIndex() const { return m_subtitleIndex; }
    qint64 position() const { return m_positionUs; }
    qint64 buffer() const { return m_bufferUs; }
    qint64 duration() const { return m_durationUs; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool showSkipIntro() const { return m_showSkipIntro; }
    bool showUpNext() const { return m_showUpNext; }
    int countdown() const { return m_countdown; }
    bool autoplayDismissed() const { return m_autoplayDismissed; }
    bool navigatingNext() const { return m_navigatingNext; }
    bool boosting() const { return m_boosting; }
    std::optional<double> hudBrightness() const { return m_hudBrightness; }
    std::optional<double> hudVolume() const { return m_hudVolume; }
    bool rippleForward() const { return m_rippleForward; }
    int rippleSeconds() const { return m_rippleSeconds; }
    bool rippleRunning() const;
    double brightness() const { return m_brightness; }
    bool mounted() const { return m_mounted; }
    MediaEngine *engine() const { return m_engine; }
    const QList<LuSubtitle> &subtitleList() const { return m_subtitles; }

    // Where a source is opened: text with "://" as it stands, anything else as a local file path.
    static QUrl mediaFor(const QString &source);

    static constexpr int kHideMs = 4000;
    static constexpr int kProgressMs = 10000;
    static constexpr int kHudMs = 800;
    static constexpr int kRippleMs = 700;
    static constexpr int kCountdownStart = 8;
    static constexpr int kVideoParamsWaitMs = 6000;

signals:
    void inputsChanged();
    void engineCreated();
    void stateChanged();
    void positionChanged();
    void bufferChanged();
    // To the caller.
    void progress(qint64 positionUs, qint64 durationUs);
    void nextRequested();
    void speedPicked(double speed);
    // To the page.
    void closeRequested();
    void rippleFlashed();
    void fullscreenRequested(bool on);

private:
    QCoro::Task<> open();
    QCoro::Task<> openWindows();
    QCoro::Task<> seekWithRetry(qint64 targetUs);
    QCoro::Task<> waitForVideoWidth(int timeoutMs);
    QCoro::Task<> selectSubtitleTask(int index);
    void wireStreams();
    void reportProgress();
    void evaluateThresholds(qint64 positionUs);
    void startAutoplay();
    void ensureEngine();
    void rebuild() { emit stateChanged(); }
    void applyVolume();
    void placeSubtitles();
    // Runs an engine call without waiting; a failure is dropped.
    void fire(QCoro::Task<> task);

    QVariantList subtitlesVariant() const;
    void setSubtitlesVariant(const QVariantList &list);
    qint64 introEndOrZero() const { return m_introEndUs.value_or(0); }
    void setIntroEnd(qint64 us) { m_introEndUs = us > 0 ? std::optional<qint64>(us) : std::nullopt; }
    QObject *engineObject() const { return m_engine; }
    QVariant hudBrightnessVariant() const { return m_hudBrightness ? QVariant(*m_hudBrightness) : QVariant(); }
    QVariant hudVolumeVariant() const { return m_hudVolume ? QVariant(*m_hudVolume) : QVariant(); }

    // Inputs.
    QString m_source;
    QString m_title;
    qint64 m_startPositionUs = 0;
    QList<LuSubtitle> m_subtitles;
    bool m_reportsProgress = false;
    bool m_hasNext = false;
    QString m_nextTitle;
    QString m_nextPosterUrl;
    std::optional<qint64> m_introEndUs;
    double m_initialSpeed = 1.0;
    QString m_backdropUrl;
    QVariantList m_speeds;
    LuPlayerLabels m_labels;
    LuPlayerTheme m_theme;

    EngineFactory m_factory;
    std::shared_ptr<PlayerClock> m_clock;
    // Shared with every running coroutine, which checks it after each wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    MediaEngine *m_engine = nullptr;
    QList<QMetaObject::Connection> m_subscriptions;
    WakeLock *m_wakeLock = nullptr;

    bool m_started = false;
    bool m_mounted = false;
    bool m_ready = false;
    bool m_hasError = false;
    bool m_controlsVisible = true;
    bool m_locked = false;
    bool m_fullscreen = false;
    bool m_scrubbing = false;
    bool m_settingsOpen = false;
    double m_speed = 1.0;
    double m_volume = 1.0;
    double m_lastVolume = 1.0;
    int m_subtitleIndex = -1;
    qint64 m_positionUs = 0;
    qint64 m_bufferUs = 0;
    qint64 m_durationUs = 0;
    bool m_playing = false;
    bool m_buffering = false;
    bool m_showSkipIntro = false;
    bool m_showUpNext = false;
    int m_countdown = 0;
    bool m_autoplayDismissed = false;
    bool m_navigatingNext = false;
    bool m_boosting = false;
    double m_speedBeforeBoost = 1.0;
    std::optional<double> m_hudBrightness;
    std::optional<double> m_hudVolume;
    bool m_rippleForward = true;
    int m_rippleSeconds = 10;
    qint64 m_rippleStartMs = -1;
    double m_brightness = 1.0;

    std::unique_ptr<PlayerClock::Timer> m_hideTimer;
    std::unique_ptr<PlayerClock::Timer> m_progressTimer;
    std::unique_ptr<PlayerClock::Timer> m_hudTimer;
    std::unique_ptr<PlayerClock::Timer> m_autoplayTimer;
    QMetaObject::Connection m_lifecycle;
    struct OneShot;
    std::vector<std::weak_ptr<OneShot>> m_waits;
};

} // namespace lu
