// Playable media generated once with ffmpeg: short clips, one episode-length clip and HLS channels.
#pragma once

#include <httplib.h>

#include <QElapsedTimer>
#include <QString>

#include <optional>

namespace demo {

class Catalog;
class MediaLinks;

class Media
{
public:
    static constexpr int kShortClips = 3;

    // quick: ten-second clips and a two-minute episode-length clip instead of forty minutes (tests).
    Media(QString folder, bool quick);

    Media(const Media &) = delete;
    Media &operator=(const Media &) = delete;

    // Generates whatever is missing, printing progress; false when ffmpeg failed or is absent.
    bool prepare();

    // Movies and episodes are named by their catalogue ids; those of titles that are not free play only through an
    // address the links signed. Trailers stay open.
    void registerRoutes(httplib::Server &server, const Catalog &catalog, const MediaLinks &links);

private:
    struct Source {
        QString path;
        bool paid = false;
    };
    // What "movie-12", "episode-40" or "trailer-3" plays.
    std::optional<Source> sourceFor(const Catalog &catalog, const std::string &kind, int n) const;
    bool prepareClips();
    bool prepareLong();
    // The file of clip n (1-based; the long clip for episodes' first).
    std::optional<QString> fileFor(const std::string &kind, int n) const;
    QString clipName(int n) const;
    QString longName() const;
    QString liveDir(int n) const;

    QString m_folder;
    bool m_quick;
    // The channels went on the air when the service started; a steady clock, so they never jump.
    QElapsedTimer m_onAir;
};

} // namespace demo
