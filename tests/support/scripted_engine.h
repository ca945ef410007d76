// A media engine driven by the test: it records every call, completes operations at once unless told to fail or to
// hold them, and emits whatever events the test asks for.
#pragma once

#include "engine/media_engine.h"

#include <QStringList>

#include <coroutine>
#include <optional>

namespace lumora::test {

// Most operations log through record() and so fail once the engine is disposed; open() and
// dispose() write to calls themselves and follow their own rules. The public flags are read while
// an operation runs, so a test can change them between calls.
class ScriptedEngine : public lu::MediaEngine
{
    Q_OBJECT

public:
    using lu::MediaEngine::MediaEngine;

    QStringList calls;                  // "open file:///x", "seek 5000000", "rate 2", "volume 40", ...
    bool failOpen = false;
    bool failSubtitles = false;
    bool holdOpen = false;              // open waits until releaseOpen()
    bool seeksLand = true;              // a seek moves currentPositionUs to the target
    std::optional<int> videoWidth;
    qint64 positionUs = 0;
    bool disposed = false;

    QCoro::Task<> open(QUrl media) override
    {
        calls << QStringLiteral("open ") + media.toString();
        if (holdOpen) {
            struct Hold {
                ScriptedEngine *engine;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<> h) noexcept { engine->m_held = h; }
                void await_resume() const noexcept {}
            };
            // Parks this coroutine in m_held, so the caller's task stays pending until
            // releaseOpen() or dispose().
            co_await Hold{this};
        }
        // Checked after the hold, so a test can set failOpen or dispose of the engine while the
        // open is waiting.
        if (failOpen || disposed)
            throw lu::MediaEngineError("cannot open");
    }
    void releaseOpen()
    {
        // The handle is cleared before resuming, because the resumed code may start another held
        // open() that stores its own.
        if (auto h = std::exchange(m_held, {}))
            h.resume();
    }
    // The co_return makes this a coroutine, so a throw from record() surfaces where the task is
    // awaited, not at the call.
    QCoro::Task<> play() override { record(QStringLiteral("play")); co_return; }
    QCoro::Task<> pause() override { record(QStringLiteral("pause")); co_return; }
    QCoro::Task<> playOrPause() override { record(QStringLiteral("playOrPause")); co_return; }
    QCoro::Task<> seek(qint64 us) override
    {
        record(QStringLiteral("seek %1").arg(us));
        // With seeksLand false the seek is logged and succeeds, yet the reported position stays
        // where it was.
        if (seeksLand)
            positionUs = us;
        co_return;
    }
    QCoro::Task<> setRate(double rate) override { record(QStringLiteral("rate %1").arg(rate)); co_return; }
    QCoro::Task<> setVolume(double percent) override { record(QStringLiteral("volume %1").arg(percent)); co_return; }
    QCoro::Task<> setSubtitleNone() override { record(QStringLiteral("sub none")); co_return; }
    QCoro::Task<> setSubtitleUri(QString uri, QString title, QString language) override
    {
        record(QStringLiteral("sub %1 %2 %3").arg(uri, title, language));
        if (failSubtitles)
            throw lu::MediaEngineError("subtitle failed");
        co_return;
    }
    void setSubtitleBottomMargin(int px) override { subtitleMargin = px; }
    int subtitleMargin = -1;
    void setHardwareDecoding(bool automatic) override
    {
        hardwareDecoding = automatic;
        // The number of calls logged so far: 0 means ahead of even open(), and -1 that this was
        // never called.
        callsBeforeHardwareDecoding = int(calls.size());
    }
    std::optional<bool> hardwareDecoding;  // unset until the session says
    int callsBeforeHardwareDecoding = -1;
    qint64 currentPositionUs() const override { return positionUs; }
    std::optional<int> currentVideoWidth() const override { return videoWidth; }
    void dispose() override
    {
        calls << QStringLiteral("dispose");
        // Set before releaseOpen(), so that a held open wakes to find it and throws.
        disposed = true;
        releaseOpen();
    }

    int count(const QString &prefix) const
    {
        // A plain prefix match: with play, pause and playOrPause logged, count("play") gives 2.
        int n = 0;
        for (const QString &c : calls)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QStringList matching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }

private:
    void record(const QString &call)
    {
        // Logged before the check, so calls also shows what was attempted after dispose().
        calls << call;
        if (disposed)
            throw lu::MediaEngineError("disposed");
    }
    // Null unless an open() is being held.
    std::coroutine_handle<> m_held;
};

} // namespace lumora::test
