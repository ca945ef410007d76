// A live channel made of a finished clip's HLS segments played in a loop for ever: the playlist a player sees is a
// window of a few segments that moves on with the clock, without an end, so the player treats it as live.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace demo {

class LiveLoop
{
public:
    // Segments in each playlist: enough for a player to start three target durations from the end.
    static constexpr int kWindow = 4;

    // From the playlist ffmpeg wrote beside the segments. Nothing when it lists no segment, a duration that is not
    // positive, or a name other than a plain "segNNN.ts" (a name is later opened inside the channel's folder).
    static std::optional<LiveLoop> fromSegmentList(const QByteArray &text);

    // The first segment of the window at elapsedMs since the channel went on the air. Each loop numbers its segments
    // on from the last one, so sequence s plays the recorded segment s % count.
    std::int64_t firstSequenceAt(std::int64_t elapsedMs) const;

    QByteArray playlist(std::int64_t elapsedMs) const;

    // The recorded segment behind virtual segment `sequence`: nothing for one past the current window, which has
    // not been on the air yet.
    std::optional<QString> fileFor(std::int64_t sequence, std::int64_t elapsedMs) const;

    int count() const { return int(m_files.size()); }

private:
    std::vector<QString> m_files;
    std::vector<std::int64_t> m_durationsMs;
    std::int64_t m_loopMs = 0;
};

} // namespace demo
