// Session and transport: creates the engine, opens the source (with the start-position seek and its retries),
// follows the engine's streams, reports progress, and carries out the transport and settings operations.
// Nothing here waits for the engine: every operation is fired and its failure logged or dropped.
#pragma once

#include "engine/media_engine.h"
#include "models/lu_subtitle.h"
#include "session/player_clock.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lu {

class PlaybackSession : public QObject
{
    Q_OBJECT

public:
    using EngineFactory = std::function<MediaEngine *(QObject *parent)>;
    // After an open fails: how many seconds the source asks to be tried again after, when it is being prepared.
    using PreparingProbe = std::function<QCoro::Task<std::optional<int>>(QUrl source)>;

    struct Inputs {
        QString source;
        qint64 startPositionUs = 0;
        bool reportsProgress = false;
        double initialSpeed = 1.0;
        // 0-1; when muted, the level unmuting returns to.
        double initialVolume = 1.0;
        bool initialMuted = false;
        // The engine may decode on the graphics hardware where it can (software otherwise).
        bool hardwareDecoding = true;
    };

    PlaybackSession(EngineFactory factory, std::shared_ptr<PlayerClock> clock, QObject *parent = nullptr);
    ~PlaybackSession() override;

    // Where a source is opened: text with "://" as it stands, anything else as a local file path.
    static QUrl mediaFor(const QString &source);

    // The default asks the source over HTTP (source_probe.h); tests replace it.
    void setPreparingProbe(PreparingProbe probe) { m_probe = std::move(probe); }

    void start(const Inputs &inputs);
    void teardown();
    void retry();

    void togglePlay();
    // Plays on; at the end of the media, from its start again (as togglePlay would).
    void play();
    void pause();
    void seekTo(qint64 positionUs);
    // Relative to the last reported position, kept within the media.
    void seekBy(int seconds);
    void setSpeed(double speed);
    void setVolume(double volume); // 0-1
    void toggleMute();
    void selectSubtitle(int index, const QList<LuSubtitle> &tracks);
    void startBoost();
    void endBoost();
    void setSubtitleBottomMargin(int px);
    void reportProgress();

    MediaEngine *engine() const { return m_engine; }
    bool mounted() const { return m_mounted; }
    bool ready() const { return m_ready; }
    bool hasError() const { return m_hasError; }
    // The source said it is still being prepared: waiting to open it again (shown as loading, not as an error).
    bool preparing() const { return m_preparing; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool boosting() const { return m_boosting; }
    // A live stream: no seek bar, and seeking does nothing.
    bool live() const { return m_live; }
    qint64 position() const { return m_positionUs; }
    qint64 buffer() const { return m_bufferUs; }
    qint64 duration() const { return m_durationUs; }
    double speed() const { return m_speed; }
    double volume() const { return m_volume; }
    double lastVolume() const { return m_lastVolume; }
    int subtitleIndex() const { return m_subtitleIndex; }
    // The engine's video decoder once video decodes: "no" for software, else the hardware interface; empty before.
    QString videoDecoder() const { return m_videoDecoder; }

    static constexpr int kProgressMs = 10000;
    static constexpr int kVideoParamsWaitMs = 6000;
    // A source being prepared is tried this many more times, waiting what it asks within these bounds.
    static constexpr int kPreparingRetries = 3;
    static constexpr int kPreparingMinWaitMs = 1000;
    static constexpr int kPreparingMaxWaitMs = 10000;

signals:
    void engineCreated();
    // ready, hasError, preparing, playing, buffering, duration, boosting, live
    void transportChanged();
    // speed, volume, subtitleIndex
    void settingsChanged();
    void positionChanged(qint64 positionUs);
    // A seek asked of the engine landed here (the position jumped rather than played on).
    void seeked(qint64 positionUs);
    void videoDecoderChanged();
    void bufferChanged();
    // The open and its start seek are done: the overlay may start hiding.
    void playbackStarted();
    void completed();
    void progress(qint64 positionUs, qint64 durationUs);

private:
    struct OneShot;

    QCoro::Task<> open();
    // Whether the failed open should be tried again once the source is prepared; waits for it when so.
    QCoro::Task<bool> waitWhilePreparing(QUrl media);
    QCoro::Task<> seekWithRetry(qint64 targetUs);
    QCoro::Task<> waitForVideoWidth(int timeoutMs);
    QCoro::Task<> selectSubtitleTask(int index, LuSubtitle track);
    void wireStreams();
    void applyVolume();
    void failed(const QString &what, const QString &reason);
    // Runs an engine call without waiting; a failure is logged at debug level and dropped.
    void fire(QCoro::Task<> task, const char *what);

    Inputs m_inputs;
    EngineFactory m_factory;
    PreparingProbe m_probe;
    int m_preparingTries = 0;
    std::shared_ptr<PlayerClock> m_clock;
    // Shared with every running coroutine, which checks it after each wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    MediaEngine *m_engine = nullptr;
    QList<QMetaObject::Connection> m_subscriptions;
    std::unique_ptr<PlayerClock::Timer> m_progressTimer;
    std::vector<std::weak_ptr<OneShot>> m_waits;

    bool m_started = false;
    bool m_mounted = false;
    bool m_ready = false;
    bool m_hasError = false;
    bool m_preparing = false;
    bool m_playing = false;
    bool m_buffering = false;
    bool m_boosting = false;
    bool m_live = false;
    // The engine sits on the last frame of the media.
    bool m_atEnd = false;
    double m_speed = 1.0;
    double m_speedBeforeBoost = 1.0;
    double m_volume = 1.0;
    double m_lastVolume = 1.0;
    int m_subtitleIndex = -1;
    QString m_videoDecoder;
    qint64 m_positionUs = 0;
    qint64 m_bufferUs = 0;
    qint64 m_durationUs = 0;
};

} // namespace lu
