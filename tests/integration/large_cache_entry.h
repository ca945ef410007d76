// The entries the killed-writer test writes: large, and each one recognisable whole from its number alone.
#pragma once

#include <boost/json/object.hpp>

#include <cstdint>
#include <string>

namespace lumora::test {

inline boost::json::object largeCacheEntry(std::int64_t round)
{
    // Sizes alternate, so a new copy cut short or an old one partly overwritten cannot pass for a whole one.
    const std::size_t size = (round % 2 ? 6 : 2) * 1024 * 1024 + std::size_t(round % 1000);
    return boost::json::object{{"round", round}, {"fill", std::string(size, char('a' + round % 26))}};
}

} // namespace lumora::test
