// Reading service answers into records: a home feed of 10 rails of 20 titles and a 21-title page, from the bytes to
// the records, against QJsonDocument parsing the same bytes and building nothing. Each row reports its allocations
// per reading; the last line prints the ratios.
#include <benchmark/benchmark.h>

#include "stats.h"

#include "core/api_client.h"
#include "models/home_feed.h"
#include "models/json_reader.h"
#include "models/media_item.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace json = boost::json;

// Every allocation of the process is counted, Qt's own (which call malloc directly) included: the rows read the
// counters around their loops.
static std::atomic<std::size_t> g_allocations{0};
static std::atomic<std::size_t> g_bytes{0};

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);

void *malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(n * size, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}

namespace {

// One title as the demo service writes it, in Persian, with its own id and slug.
json::object title(int id)
{
    const bool series = id % 3 == 0;
    const std::string slug = "title-" + std::to_string(id);
    const std::string media = "http://127.0.0.1:8765/media/";
    return json::object{
        {"id", id},
        {"type", series ? "series" : "movie"},
        {"title", "آن‌سوی نامه " + std::to_string(id)},
        {"slug", slug},
        {"overview", "دو برادر پس از سال‌ها دوری، برای نجات خانه‌ی پدری به رشت بازمی‌گردند. نوازنده‌ای گمنام در رشت "
                     "فرصتی پیدا می‌کند که همه‌چیز را تغییر دهد."},
        {"tagline", "هر رازی روزی فاش می‌شود."},
        {"poster_url", media + "posters/movie-" + std::to_string(id) + ".jpg"},
        {"backdrop_url", media + "backdrops/movie-" + std::to_string(id) + ".jpg"},
        {"trailer_url", media + "video/trailer-4.mp4"},
        {"video_url", media + "video/movie-4.mp4"},
        {"duration", 90 + id % 60},
        {"year", 1990 + id % 35},
        {"rating", 5.0 + (id % 50) / 10.0},
        {"certification", "+7"},
        {"is_free", id % 7 == 0},
        {"download_enabled", true},
        {"is_featured", false},
        {"is_trending", id % 2 == 0},
        {"status", "released"},
        {"genres", json::array{json::object{{"id", 8}, {"name", "انیمیشن"}, {"slug", "animation"}, {"color", "#43A047"}},
                               json::object{{"id", 6}, {"name", "علمی‌تخیلی"}, {"slug", "sci-fi"}, {"color", "#1E88E5"}}}},
        {"category", json::object{{"id", 5}, {"name", "برندگان جوایز"}, {"slug", "award-winners"},
                                  {"description", "آثار برگزیده‌ی جشنواره‌ها"}}},
        {"updated_at", "2026-11-30T06:24:04Z"},
    };
}

QByteArray homeBytes()
{
    json::array rails;
    int id = 1;
    for (int r = 0; r < 10; ++r) {
        json::array items;
        for (int i = 0; i < 20; ++i)
            items.push_back(title(id++));
        rails.push_back(json::object{{"key", "rail_" + std::to_string(r)}, {"title", "ردیف " + std::to_string(r)},
                                     {"items", std::move(items)}});
    }
    const std::string text = json::serialize(json::object{{"featured", title(1000)}, {"rails", std::move(rails)}});
    return QByteArray::fromStdString(text);
}

QByteArray pageBytes()
{
    json::array data;
    for (int i = 0; i < 21; ++i)
        data.push_back(title(500 + i));
    const std::string text = json::serialize(json::object{
        {"data", std::move(data)},
        {"meta", json::object{{"current_page", 1}, {"last_page", 12}, {"per_page", 21}, {"total", 250}}}});
    return QByteArray::fromStdString(text);
}

// The bytes decoded as every answer of the service is.
json::object parsed(const QByteArray &bytes)
{
    json::value value = lu::ApiClient::decodeBody(bytes, QByteArrayLiteral("application/json"));
    return std::move(value.as_object());
}

std::map<std::string, double> g_nsPerRead; // in the rows' unit, microseconds
std::map<std::string, double> g_allocsPerRead;

template<typename F>
void run(benchmark::State &state, const QByteArray &bytes, F &&read)
{
    const std::size_t allocationsBefore = g_allocations.load();
    const std::size_t bytesBefore = g_bytes.load();
    for (auto _ : state)
        read(bytes);
    const double n = double(state.iterations());
    state.counters["allocs/read"] = double(g_allocations.load() - allocationsBefore) / n;
    state.counters["KiB/read"] = double(g_bytes.load() - bytesBefore) / n / 1024.0;
    state.SetBytesProcessed(std::int64_t(n) * bytes.size());
}

void homeIntoRecords(benchmark::State &state)
{
    run(state, homeBytes(), [](const QByteArray &bytes) {
        const lu::HomeFeed feed = lu::HomeFeed::fromJson(parsed(bytes));
        benchmark::DoNotOptimize(feed);
    });
}

void homeQJsonDocument(benchmark::State &state)
{
    run(state, homeBytes(), [](const QByteArray &bytes) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    });
}

void pageIntoRecords(benchmark::State &state)
{
    run(state, pageBytes(), [](const QByteArray &bytes) {
        const json::object answer = parsed(bytes);
        const QList<lu::MediaItem> items = lu::lenientList<lu::MediaItem>(answer.if_contains("data"), QStringLiteral("data"));
        benchmark::DoNotOptimize(items);
    });
}

void pageQJsonDocument(benchmark::State &state)
{
    run(state, pageBytes(), [](const QByteArray &bytes) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    });
}

// The least of a row's runs: the one the rest of the machine disturbed least. Its speed moves by a quarter from one
// moment to the next here, so a mean or a median compares moments as much as readers.
double least(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

BENCHMARK(homeIntoRecords)->Unit(benchmark::kMicrosecond)->ComputeStatistics("least", least);
BENCHMARK(homeQJsonDocument)->Unit(benchmark::kMicrosecond)->ComputeStatistics("least", least);
BENCHMARK(pageIntoRecords)->Unit(benchmark::kMicrosecond)->ComputeStatistics("least", least);
BENCHMARK(pageQJsonDocument)->Unit(benchmark::kMicrosecond)->ComputeStatistics("least", least);

// Keeps each row's least processor time per reading (the machine may be busy with other work) for the ratios
// printed at the end.
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
        {
            // The "least" row, or a single run when the command line asked for no repetitions.
            const bool least = r.run_type == Run::RT_Aggregate && r.aggregate_name == "least";
            if (!least && r.run_type != Run::RT_Iteration)
                continue;
            const std::string &name = r.run_name.function_name;
            if (!least && g_nsPerRead.count(name) && g_nsPerRead[name] <= r.GetAdjustedCPUTime())
                continue;
            g_nsPerRead[name] = r.GetAdjustedCPUTime();
            if (const auto it = r.counters.find("allocs/read"); it != r.counters.end())
                g_allocsPerRead[name] = it->second.value;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Each row runs fifteen times, the rows' runs shuffled together, so that a busy moment of the machine does not
    // land on one side of a comparison; flags given on the command line come later and win.
    std::vector<char *> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=15";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    char minTime[] = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregatesOnly, minTime});
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // The feed has the size the issue names: check it once rather than trust the generator.
    const lu::HomeFeed feed = lu::HomeFeed::fromJson(parsed(homeBytes()));
    std::printf("home feed: %lld rails, %lld bytes; page: %lld bytes\n", static_cast<long long>(feed.rails().size()),
                static_cast<long long>(homeBytes().size()), static_cast<long long>(pageBytes().size()));
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [](const char *ours, const char *reference) {
        const double a = g_nsPerRead[ours], b = g_nsPerRead[reference];
        return a > 0 ? b / a : 0.0;
    };
    std::printf("reading into records, speed against QJsonDocument parsing only (goal >= 1.00): home %.2fx, page %.2fx\n",
                ratio("homeIntoRecords", "homeQJsonDocument"), ratio("pageIntoRecords", "pageQJsonDocument"));
    int order = 8;
    for (const char *which : {"home", "page"}) {
        const std::string ours = std::string(which) + "IntoRecords";
        const std::string reference = std::string(which) + "QJsonDocument";
        const double speed = ratio(ours.c_str(), reference.c_str());
        bench::tableRow(order, std::string("reading ") + (which == std::string("home") ? "a 10x20 home feed" : "a 21-title page"),
                        bench::format("%.0f us, %.0f allocations", g_nsPerRead[ours], g_allocsPerRead[ours]),
                        bench::format("QJsonDocument %.0f us, %.0f allocations", g_nsPerRead[reference],
                                      g_allocsPerRead[reference]),
                        bench::format("%.2fx its speed", speed), ">= 1x its speed", speed >= 1);
    }
    return 0;
}
