// Preloaded into tests under valgrind only. A library the media stack loads measures its timer with RDTSCP when it
// starts; valgrind refuses that instruction on CPUs that do not advertise it (common in virtual machines) and
// kills the process before any test runs. The measurement only tunes benchmarks of that library.
#include <cstdint>

namespace hwy::platform {

std::uint64_t TimerResolution()
{
    return 1;
}

} // namespace hwy::platform
