// The media engine on libmpv: one mpv handle per engine, events drained on the thread that owns the engine.
// The process must parse numbers the C way (setlocale(LC_NUMERIC, "C") once the application object exists),
// or mpv refuses to start and every operation fails as on a disposed engine.
#pragma once

#include "media_engine.h"

#include <QHash>
#include <QVariant>

#include <atomic>
#include <coroutine>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_event;

namespace lu {

// Owns the mpv handle. Shared with the video surface's renderer, whose render context must be freed (on the render
// thread) before the handle is destroyed: whoever drops the last reference destroys the handle.
class MpvCore
{
public:
    explicit MpvCore(mpv_handle *handle) : m_handle(handle) {}
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }

private:
    mpv_handle *m_handle;
};

class MpvEngine : public MediaEngine
{
    Q_OBJECT

public:
    enum class Output {
        Surface,  // frames go to an MpvVideoItem through the render API, sound to the system's output
        Headless, // no video or audio output at all (tests)
    };

    explicit MpvEngine(Output output = Output::Surface, QObject *parent = nullptr);
    ~MpvEngine() override;

    QCoro::Task<> open(QUrl media) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> playOrPause() override;
    QCoro::Task<> seek(qint64 positionUs) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setVolume(double percent) override;
    QCoro::Task<> setSubtitleNone() override;
    QCoro::Task<> setSubtitleUri(QString uri, QString title, QString language) override;

    qint64 currentPositionUs() const override { return m_positionUs; }
    std::optional<int> currentVideoWidth() const override { return m_videoWidth; }

    void dispose() override;

    // Distance of the subtitles from the bottom of the surface, in the surface's pixels.
    void setSubtitleBottomMargin(int px) override;

    // hwdec=auto-safe (mpv's list of decoders known to work, software where none does) or hwdec=no; software until
    // told. Applies to the next video decoder, so set it before open().
    void setHardwareDecoding(bool automatic) override;
    // mpv's hwdec-current once video decodes: "no" for software; empty before.
    QString videoDecoder() const { return m_videoDecoder; }

    // Reads an mpv property as a QVariant (maps and lists become QVariantMap and QVariantList); invalid when the
    // property does not exist or the engine is disposed. For diagnostics and tests.
    QVariant mpvProperty(const QString &name) const;

    // Whether a URL may be handed to mpv: http and https with a host, or a local file.
    static bool isAcceptedUrl(const QUrl &url);

    // For the video surface (UI thread only).
    std::shared_ptr<MpvCore> core() const { return m_core; }
    void attachSurface();
    void detachSurface();
    void setSurfaceHeight(int px);
    void renderContextReady(const MpvCore *core);
    void renderContextReleased(const MpvCore *core);

signals:
    // The handle is going away: a surface drops its render context.
    void coreReleased();

private:
    struct Pending;
    using PendingPtr = std::shared_ptr<Pending>;
    struct Awaiter;

    static void wakeup(void *self);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleProperty(const mpv_event &event);
    void finishReply(const mpv_event &event);
    void failAllPending(const QString &reason);
    static void finish(const PendingPtr &pending, std::optional<QString> error);

    PendingPtr sendCommand(const QStringList &args, quint64 *replyId = nullptr);
    PendingPtr sendProperty(const char *name, const QVariant &value);
    QCoro::Task<> command(QStringList args);
    QCoro::Task<> setProperty(QByteArray name, QVariant value);
    QCoro::Task<> waitForRenderContext();
    void applySubtitleStyle();
    void restartVideoTrack();
    void resetFileState();
    void setPlaying(bool playing);
    void setLive(bool live);

    const Output m_output;
    std::shared_ptr<MpvCore> m_core;
    std::atomic<bool> m_drainQueued{false};

    quint64 m_nextReplyId = 1;
    QHash<quint64, PendingPtr> m_replies;

    // The open in progress, if any: finished by FILE_LOADED of its playlist entry, failed by its END_FILE.
    PendingPtr m_opening;
    quint64 m_openingReply = 0;
    qint64 m_openingEntry = -1;
    qint64 m_currentEntry = -1;
    bool m_fileLoaded = false;
    PendingPtr m_renderWait;

    int m_surfaces = 0;
    bool m_renderReady = false;
    int m_surfaceHeight = 0;
    int m_subtitleMarginPx = 40;

    qint64 m_positionUs = 0;
    // A seek was asked and has not landed yet (PLAYBACK_RESTART ends it).
    bool m_seekRequested = false;
    QString m_videoDecoder;
    std::optional<int> m_videoWidth;
    bool m_paused = false;
    bool m_playing = false;
    bool m_completed = false;
    bool m_live = false;
};

} // namespace lu
