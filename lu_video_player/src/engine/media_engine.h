// What the player session needs from a media engine: asynchronous operations and event streams.
// Times are microseconds throughout.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <optional>
#include <stdexcept>

namespace lu {

// Raised by an engine operation that the engine refused or that failed.
class MediaEngineError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class MediaEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~MediaEngine() override = default;

    // Completes once the media is loaded and its streams are known; throws MediaEngineError when it cannot be.
    virtual QCoro::Task<> open(QUrl media) = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> playOrPause() = 0;
    virtual QCoro::Task<> seek(qint64 positionUs) = 0;
    virtual QCoro::Task<> setRate(double rate) = 0;
    virtual QCoro::Task<> setVolume(double percent) = 0; // 0-100
    virtual QCoro::Task<> setSubtitleNone() = 0;
    // Side-loads a subtitle file and makes it the active track.
    virtual QCoro::Task<> setSubtitleUri(QString uri, QString title, QString language) = 0;

    virtual qint64 currentPositionUs() const = 0;
    // Width of the decoded video; empty until the first frame's parameters are known.
    virtual std::optional<int> currentVideoWidth() const = 0;

    // Distance of drawn subtitles from the bottom of the picture, in pixels; engines that draw none ignore it.
    virtual void setSubtitleBottomMargin(int px) { Q_UNUSED(px); }

    // Whether the engine may decode video on the graphics hardware, falling back to software by itself where it
    // cannot; set before open(). Engines without that choice ignore it.
    virtual void setHardwareDecoding(bool automatic) { Q_UNUSED(automatic); }

    // Stops playback and releases the engine; no signal is emitted afterwards.
    virtual void dispose() = 0;

signals:
    void positionChanged(qint64 positionUs);
    void durationChanged(qint64 durationUs);
    void bufferChanged(qint64 bufferEndUs);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void completedChanged(bool completed);
    void errorOccurred(QString text);
    void videoParamsChanged(int width, int height);
    // A live stream: the engine cannot seek in it, and its duration only grows with what has been fetched.
    void liveChanged(bool live);
    // A seek asked of this engine has landed: playback goes on from positionUs. Not emitted for the engine's own
    // jumps (a track restarting in place).
    void seeked(qint64 positionUs);
    // The video decoder in use once video decoding starts: "no" for software, else the hardware interface
    // ("vaapi", "nvdec", ...).
    void videoDecoderChanged(QString hwdec);
};

} // namespace lu
