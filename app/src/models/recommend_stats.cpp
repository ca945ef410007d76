#include "models/recommend_stats.h"

namespace lu {

RecommendStats RecommendStats::fromJson(const json::object &object, const JsonPath &path)
{
    // The service may send averages such as 66.7; the client shows whole numbers.
    const JsonReader r(object, path);
    return RecommendStats(r.truncatedOr("total", 0), r.truncatedOr("likes", 0), r.truncatedOr("dislikes", 0),
                          r.truncatedOr("percent", 0));
}

} // namespace lu
