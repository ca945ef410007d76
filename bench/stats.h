// Small statistics shared by the benchmarks, and the row each writes to the summary table scripts/bench prints.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One row of the summary: its place in the table, what was measured, the reference measured in the same run, how
// they compare, the goal and whether it is met. Appended to $LUMORA_BENCH_TABLE when set (scripts/bench sets it).
inline void tableRow(int order, const std::string &figure, const std::string &measured, const std::string &reference,
                     const std::string &comparison, const std::string &goal, bool met)
{
    const char *path = std::getenv("LUMORA_BENCH_TABLE");
    if (!path || !*path)
        return;
    if (std::FILE *f = std::fopen(path, "a")) {
        std::fprintf(f, "%02d\t%s\t%s\t%s\t%s\t%s\t%s\n", order, figure.c_str(), measured.c_str(), reference.c_str(),
                     comparison.c_str(), goal.c_str(), met ? "met" : "NOT MET");
        std::fclose(f);
    }
}

inline std::string format(const char *fmt, double a, double b = 0, double c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b, c);
    return text;
}

} // namespace bench
