/*
 * Turns raw request text into checked values, looking at nothing but the arguments. Bad input
 * gives an empty optional, or an empty object for a JSON body, instead of an exception. integer()
 * does the number reading for canonicalId() and duration(), which add their own limits.
 */
#include "request_parse.h"

#include <charconv>
#include <climits>

namespace demo::parse {

std::optional<long long> integer(std::string_view text)
{
    long long value = 0;
    const char *end = text.data() + text.size();
    // from_chars stops at the first character that does not belong, so "12x" is caught by ptr !=
    // end and an oversized number by ec.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<int> canonicalId(std::string_view digits)
{
    // INT_MAX has ten digits, so anything longer cannot fit. "0" passes, "007" does not.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    // integer() would accept "-5"; this loop keeps the sign out.
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    const auto value = integer(digits);
    if (!value || *value > INT_MAX)
        return std::nullopt;
    return int(*value);
}

std::optional<long long> duration(std::string_view text)
{
    long long unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'd': unit = 86400; break;
        case 'h': unit = 3600; break;
        case 'm': unit = 60; break;
        case 's': unit = 1; break;
        default: unit = 0;
        }
        // A unit of 0 means the last character is no unit letter and stays in the text: "90" is
        // then read as seconds, while "9x" fails in integer().
        if (unit)
            text.remove_suffix(1);
        else
            unit = 1;
    }
    constexpr long long kLongest = 10LL * 366 * 86400;
    const auto count = integer(text);
    // Dividing the limit keeps the product from overflowing: 316224000 / 86400 is 3660, so "3660d"
    // passes and "3661d" is refused.
    if (!count || *count <= 0 || *count > kLongest / unit)
        return std::nullopt;
    return *count * unit;
}

boost::json::object jsonObject(std::string_view body)
{
    if (body.empty())
        return {};
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(body, ec);
    if (ec || !v.is_object())
        return {};
    return std::move(v.as_object());
}

bool persianFirst(std::string_view acceptLanguage)
{
    // "fa-IR,en" yields "fa"; quality values are not weighed.
    const std::string_view first = acceptLanguage.substr(0, acceptLanguage.find_first_of(",;-_ "));
    return first.empty() || (first.size() == 2 && (first[0] | 0x20) == 'f' && (first[1] | 0x20) == 'a');
}

std::optional<std::string_view> bearerToken(std::string_view authorization)
{
    constexpr std::string_view prefix = "Bearer ";
    if (authorization.size() <= prefix.size() || authorization.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    // The result is a view into the argument, which must outlive it.
    return authorization.substr(prefix.size());
}

std::optional<std::vector<ByteRange>> satisfiableRanges(const std::vector<std::pair<long, long>> &ranges, std::uint64_t size)
{
    std::vector<ByteRange> out;
    if (ranges.size() > kMaxRanges)
        return std::nullopt;
    for (const auto &[first, last] : ranges) {
        // Also keeps size - 1 below from wrapping around.
        if (size == 0)
            continue;
        if (first < 0) {
            // "-N": the last N bytes; "-0" asks for nothing.
            if (last <= 0)
                continue;
            const auto n = std::uint64_t(last);
            // {-1, 500} on 1000 bytes becomes 500 to 999.
            out.push_back({n >= size ? 0 : size - n, size - 1});
            continue;
        }
        if (std::uint64_t(first) >= size || (last >= 0 && last < first))
            continue;
        const std::uint64_t end = last < 0 ? size - 1 : std::min<std::uint64_t>(std::uint64_t(last), size - 1);
        out.push_back({std::uint64_t(first), end});
    }
    if (!ranges.empty() && out.empty())
        return std::nullopt;
    return out;
}

} // namespace demo::parse
