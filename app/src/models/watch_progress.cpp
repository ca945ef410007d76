#include "models/watch_progress.h"

namespace lu {

WatchProgress WatchProgress::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    r.checkNumber("episode_id");
    r.checkBool("completed");
    return WatchProgress(r.truncatedOr("position", 0), r.truncatedOr("duration", 0), r.numberOr("percent", 0.0));
}

} // namespace lu
