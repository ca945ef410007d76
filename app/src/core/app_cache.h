// The account screen's "clear cache": cached API answers and every image cache.
#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace lu {

class AppCache
{
public:
    // Empties the JSON cache, then runs each registered clearer in turn; a clearer's failure is ignored.
    static QCoro::Task<> clearAll();
    // Image caches register here when they come into being, so this layer needs no link to them.
    static void addClearer(std::function<QCoro::Task<>()> clearer);
};

} // namespace lu
