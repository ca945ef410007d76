// Feeds arbitrary bytes to the cache-file reader and to every record reader: anything but a clean
// result or a ParseError is a bug.
#include "core/json_cache.h"
#include "core/push_stream.h"
#include "models/actor.h"
#include "models/app_notification.h"
#include "models/category_model.h"
#include "models/episode.h"
#include "models/genre.h"
#include "models/home_feed.h"
#include "models/json_reader.h"
#include "models/media_item.h"
#include "models/watch_progress.h"

#include <boost/json/parse.hpp>

#include <cstddef>
#include <cstdint>

namespace json = boost::json;

namespace {

// Lets only lu::ParseError through as an acceptable failure; another exception type leaves the
// fuzz entry point uncaught and counts as a crash. One call per reader matters, since a ParseError
// ends the lambda it was thrown in and would hide the readers placed after it.
template<typename F>
void expectClean(F &&read)
{
    try {
        read();
    } catch (const lu::ParseError &) {
    }
}

void readAll(const json::object &o)
{
    expectClean([&] {
        // The getters run only on a record that parsed, so they see whatever odd field values
        // fromJson let in.
        const lu::MediaItem item = lu::MediaItem::fromJson(o);
        (void)item.durationLabel();
        (void)item.primaryStream();
        (void)item.typeLabel();
        (void)item.libraryKey();
    });
    expectClean([&] { (void)lu::HomeFeed::fromJson(o); });
    expectClean([&] { (void)lu::Episode::fromJson(o); });
    expectClean([&] { (void)lu::Genre::fromJson(o).accentColor(); });
    expectClean([&] { (void)lu::CategoryModel::fromJson(o); });
    expectClean([&] { (void)lu::WatchProgress::fromJson(o); });
    // if_contains gives a null pointer when "data" is absent, so both list readers must cope with
    // null as well as with a value of the wrong type.
    expectClean([&] { (void)lu::lenientList<lu::MediaItem>(o.if_contains("data"), QStringLiteral("data")); });
    expectClean([&] { (void)lu::strictList<lu::Genre>(o.if_contains("data"), QStringLiteral("data")); });
    expectClean([&] { (void)lu::Actor::fromJson(lu::requiredObject(o, "actor", {}), QStringLiteral("actor")); });
    expectClean([&] { (void)lu::NotificationsResult::fromJson(o); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto cached = lu::JsonCache::parseEnvelope(bytes))
        readAll(*cached);

    // The push stream: any bytes, in two pieces split anywhere, then each event's data as a message.
    lu::SseParser parser;
    // The first byte picks the split: 23 in a 10-byte input gives 23 % 10 = 3, so pieces of 3 and
    // 7 bytes. Empty input takes 0, which avoids both reading data[0] and dividing by zero.
    const qsizetype cut = size ? qsizetype(data[0]) % qsizetype(size) : 0;
    QList<lu::SseParser::Event> events = parser.feed(bytes.first(cut));
    // The same parser takes both pieces, so a line or event cut in the middle has to survive in
    // its state between the calls.
    events += parser.feed(bytes.sliced(cut));
    for (const lu::SseParser::Event &event : events)
        expectClean([&] { (void)lu::PushMessage::fromJson(event.data, event.id); });

    json::parse_options options;
    options.max_depth = 64;
    boost::system::error_code ec;
    // With an error_code, malformed text is reported in ec instead of thrown, so rejected input
    // simply skips readAll.
    const json::value value = json::parse(std::string_view(reinterpret_cast<const char *>(data), size), ec, {}, options);
    if (!ec && value.is_object())
        readAll(value.as_object());
    return 0;
}
