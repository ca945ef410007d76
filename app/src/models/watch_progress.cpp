/*
 * Reads a watch progress record, passing three numbers to the constructor and adding the episode
 * and completed flag through withEpisode, which returns a changed copy.
 */
#include "models/watch_progress.h"

namespace lu {

WatchProgress WatchProgress::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    r.checkNumber("episode_id");
    // Kept optional so that a missing episode stays unset instead of becoming episode 0.
    const std::optional<double> episode = r.optNumber("episode_id");
    return WatchProgress(r.truncatedOr("position", 0), r.truncatedOr("duration", 0), r.numberOr("percent", 0.0))
        .withEpisode(episode ? std::optional<qint64>(JsonReader::truncate(*episode, 0)) : std::nullopt,
                     r.boolOr("completed", false));
}

} // namespace lu
