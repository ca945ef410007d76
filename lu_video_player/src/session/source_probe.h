// What a web source that failed to open is saying: a service that is still preparing a video answers 503 with
// Retry-After, and the player waits instead of showing its error at once.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

namespace lu {

// The seconds a 503 answer's Retry-After asks for (whole seconds, or an HTTP date from now); nothing for any
// other answer, a source that is not http or https, or no answer within a few seconds.
QCoro::Task<std::optional<int>> askRetryAfter(QUrl source);

// Retry-After's value as seconds from `now`; nothing when it is neither form.
std::optional<int> retryAfterSeconds(const QByteArray &value, const QDateTime &now);

} // namespace lu
