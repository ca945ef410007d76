// Parsers of untrusted request input, free of sockets, Qt and the database so that the fuzz target can call them.
#pragma once

#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace demo::parse {

// A whole decimal number: nothing when the text is empty, has anything but an optional '-' and digits, or
// does not fit.
std::optional<long long> integer(std::string_view text);

// A catalogue id as it appears in a media path: digits without leading zeros that fit an int, so that one id
// has one spelling (and one stored file).
std::optional<int> canonicalId(std::string_view digits);

// A duration such as "30d", "12h", "15m", "90s" or "90" (seconds) in seconds; nothing unless positive and at
// most ten years.
std::optional<long long> duration(std::string_view text);

// The body as a JSON object; absent, malformed or not an object gives an empty object.
boost::json::object jsonObject(std::string_view body);

// Persian unless the first language tag of an Accept-Language value asks for another language.
bool persianFirst(std::string_view acceptLanguage);

// The token of an "Authorization: Bearer TOKEN" value; nothing for any other form.
std::optional<std::string_view> bearerToken(std::string_view authorization);

// More ranges than this in one request are refused: each is a pass over the file.
constexpr std::size_t kMaxRanges = 16;

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0; // inclusive
};

// The ranges the HTTP library read from a Range header ({first, last}, -1 where a side was left out) against a
// file of size bytes: the satisfiable ones with their ends clamped to the file, in order. Nothing when none is
// satisfiable or there are too many (answer 416); an empty list when there were no ranges.
std::optional<std::vector<ByteRange>> satisfiableRanges(const std::vector<std::pair<long, long>> &ranges, std::uint64_t size);

} // namespace demo::parse
