#include "session/playback_windows.h"

namespace lu {

namespace {

// The intro button waits out the first two seconds; the card opens in the last twelve, but never in the first
// thirty, so a short clip ends without it.
constexpr qint64 kSkipIntroFromUs = 2'000'000;
constexpr qint64 kUpNextLeadUs = 12'000'000;
constexpr qint64 kUpNextNotBeforeUs = 30'000'000;

} // namespace

PlaybackWindows playbackWindowsAt(qint64 positionUs, qint64 durationUs, const WindowInputs &inputs)
{
    PlaybackWindows windows;
    windows.skipIntro = inputs.introEndUs && positionUs > kSkipIntroFromUs && positionUs < *inputs.introEndUs;
    windows.upNext = inputs.hasNext && durationUs > 0 && durationUs - positionUs <= kUpNextLeadUs
                     && positionUs > kUpNextNotBeforeUs;
    return windows;
}

} // namespace lu
