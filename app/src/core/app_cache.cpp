#include "app_cache.h"

#include "json_cache.h"

#include <vector>

namespace lu {

namespace {

std::vector<std::function<QCoro::Task<>()>> &clearers()
{
    static std::vector<std::function<QCoro::Task<>()>> list;
    return list;
}

} // namespace

void AppCache::addClearer(std::function<QCoro::Task<>()> clearer)
{
    if (clearer)
        clearers().push_back(std::move(clearer));
}

QCoro::Task<> AppCache::clearAll()
{
    co_await JsonCache::instance().clear();
    // A copy: a clearer may register another while we wait on it.
    const auto list = clearers();
    for (const auto &clearer : list) {
        try {
            co_await clearer();
        } catch (...) {
            // One cache that cannot be emptied must not keep the others full.
        }
    }
}

} // namespace lu
