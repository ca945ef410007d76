// Feeds arbitrary bytes to the demo service's readers of request input (numbers, ids, durations, JSON bodies,
// language and authorization headers, and byte ranges as the HTTP library hands them over), checking what each
// promises about its answer.
#include "request_parse.h"

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRanges(const httplib::Ranges &ranges, std::uint64_t size)
{
    const auto served = demo::parse::satisfiableRanges(ranges, size);
    if (!served)
        return;
    require(ranges.size() <= demo::parse::kMaxRanges);
    require(served->size() <= ranges.size());
    require(!ranges.empty() ? !served->empty() : served->empty());
    for (const auto &r : *served)
        require(r.first <= r.last && r.last < size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string owned(text);
    namespace parse = demo::parse;

    if (const auto id = parse::canonicalId(text))
        require(*id >= 0 && std::to_string(*id) == owned);
    if (const auto n = parse::integer(text))
        require(std::to_string(*n).size() <= owned.size());
    if (const auto seconds = parse::duration(text))
        require(*seconds > 0);
    (void)parse::persianFirst(text);
    if (const auto token = parse::bearerToken(text))
        require(!token->empty() && owned.size() == token->size() + 7);
    (void)parse::jsonObject(text);

    // A query string: each value read as the routes read numbers.
    httplib::Params params;
    httplib::detail::parse_query_text(owned, params);
    for (const auto &[key, value] : params) {
        (void)parse::integer(value);
        (void)parse::canonicalId(value);
    }

    // A Range header, against files of a few sizes (the last one taken from the input).
    httplib::Ranges ranges;
    if (httplib::detail::parse_range_header(owned, ranges)) {
        std::uint64_t sized = 0;
        for (std::size_t i = 0; i < size && i < 8; ++i)
            sized = (sized << 8) | data[i];
        for (std::uint64_t fileSize : {std::uint64_t(0), std::uint64_t(1), std::uint64_t(1000), sized})
            checkRanges(ranges, fileSize);
    }
    return 0;
}
