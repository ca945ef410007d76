// Playable media generated once with ffmpeg: short clips, one episode-length clip and HLS channels.
#pragma once

#include <httplib.h>

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <optional>
#include <thread>

namespace demo {

class Media
{
public:
    static constexpr int kShortClips = 3;

    // quick: ten-second clips and a two-minute episode-length clip instead of forty minutes (tests).
    Media(QString folder, bool quick);

    // Stops and waits for media still being made in the background.
    ~Media();
    Media(const Media &) = delete;
    Media &operator=(const Media &) = delete;

    // Generates whatever is missing, printing progress; false when ffmpeg failed or is absent.
    bool prepare();
    // The same, but the episode-length clip, which takes most of the time, is made on a thread of its own: the
    // service can answer meanwhile, and that clip's routes answer 503 until it exists.
    void prepareInBackground();
    // Ends the background work (its unfinished file is removed) and waits for it.
    void stop();

    void registerRoutes(httplib::Server &server);

private:
    bool prepareClips();
    bool prepareLong(const std::atomic<bool> *stop = nullptr);
    // The episode-length clip is still being made.
    bool longPending(const std::string &kind, int n) const;
    // The file behind a "movie-N", "episode-N" or "trailer-N" name.
    std::optional<QString> fileFor(const std::string &kind, int n) const;
    QString clipName(int n) const;
    QString longName() const;
    QString liveDir(int n) const;

    QString m_folder;
    bool m_quick;
    // The channels went on the air when the service started; a steady clock, so they never jump.
    QElapsedTimer m_onAir;
    std::atomic<bool> m_longPending = false;
    std::atomic<bool> m_stop = false;
    std::thread m_later;
};

} // namespace demo
