// When the skip-intro button and the up-next card show: functions of the playback position, the duration and the
// page's inputs only, so that every boundary can be checked without an engine or a clock.
#pragma once

#include <QtGlobal>

#include <optional>

namespace lu {

struct WindowInputs {
    std::optional<qint64> introEndUs; // empty: the media has no intro
    bool hasNext = false;
};

struct PlaybackWindows {
    bool skipIntro = false;
    bool upNext = false;
    bool operator==(const PlaybackWindows &) const = default;
};

// Times in microseconds.
PlaybackWindows playbackWindowsAt(qint64 positionUs, qint64 durationUs, const WindowInputs &inputs);

} // namespace lu
