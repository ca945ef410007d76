// Time labels of the player: "m:ss" below an hour, "h:mm:ss" from an hour on.
#pragma once

#include <QString>

#include <chrono>

namespace lu {

// Negative durations read as zero; fractions of a second are dropped.
QString formatDuration(std::chrono::microseconds duration);
inline QString formatDurationUs(qint64 microseconds)
{
    return formatDuration(std::chrono::microseconds(microseconds));
}

} // namespace lu
