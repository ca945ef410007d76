// Catalogue records: the shared reading rules, each record's reader and the values derived from a title.
// Multi-line fixtures are written one raw literal per line: moc's preprocessor misreads raw strings that span
// lines (it takes "//" or "#" inside them for comments and directives) and then finds no test class.
#include "models/actor.h"
#include "models/category_model.h"
#include "models/home_feed.h"
#include "models/json_reader.h"
#include "models/media_item.h"

#include <QJSEngine>
#include <QMetaProperty>
#include <QTest>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>
#include <functional>
#include <limits>

using namespace lu;

namespace {

// Reads catalogue records from JSON written in the tests and compares the values, the exact error
// texts and the derived labels. Fixtures go through parseObject() and then a record's fromJson();
// parseErrorOf() turns a thrown ParseError into its message, so one table can hold both readable
// and failing inputs. The tests climb from single accessors over lists to whole records, and then
// cover sharing between copies and the view QML gets. Two strictness levels run through them: some
// wrongly shaped values fail with a path, others count as absent.
json::object parseObject(const QString &text)
{
    // The text has to be valid JSON with an object at the top. Anything else throws in the fixture
    // itself, before a record is read.
    return json::parse(text.toStdString()).as_object();
}

// fromValue stores exactly qint64, whichever built-in type that is on the platform, so expected
// and actual values carry the same type.
QVariant i64(qint64 v) { return QVariant::fromValue(v); }

// The two ends at which oversized numbers are expected to stop in the truncating reader.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The message of the ParseError `read` throws, or "" when it reads.
QString parseErrorOf(const std::function<void()> &read)
{
    // Only ParseError is caught. Another exception type escapes and fails the test, which is how a
    // reader that lets a JSON library error through is noticed.
    try {
        read();
    } catch (const ParseError &e) {
        // Both texts of the exception must agree. If they differ, the returned sentence matches no
        // expected message, so each error row also checks what().
        if (QString::fromUtf8(e.what()) != e.message())
            return QStringLiteral("what() differs from message()");
        return e.message();
    }
    return {};
}

MediaItem item(const QString &text)
{
    return MediaItem::fromJson(parseObject(text));
}

// Reads a property through the meta-object of the type inside the variant, as QML would. A missing
// property gives a marker text and not an invalid variant, because an invalid variant is how an
// absent optional member reads and the two must not be confused.
QVariant gadgetProperty(const QVariant &gadget, const char *name)
{
    // The meta-object is null when the variant holds no gadget, so the index falls to -1 and the
    // marker is returned.
    const QMetaObject *meta = gadget.metaType().metaObject();
    const int index = meta ? meta->indexOfProperty(name) : -1;
    if (index < 0)
        return QStringLiteral("<no property %1>").arg(QLatin1String(name));
    return meta->property(index).readOnGadget(gadget.constData());
}

using Reader = std::function<void(const json::object &, const QString &)>;

// Lets a table row choose a record by name. Each entry reads the object under the given path and
// drops the result, since only errors matter there. A name not listed gives an empty
// std::function, and calling that throws std::bad_function_call.
const QMap<QString, Reader> &readers()
{
    static const QMap<QString, Reader> map{
        {"MediaItem", [](auto &o, auto &p) { MediaItem::fromJson(o, p); }},
        {"Episode", [](auto &o, auto &p) { Episode::fromJson(o, p); }},
        {"Subtitle", [](auto &o, auto &p) { Subtitle::fromJson(o, p); }},
        {"Genre", [](auto &o, auto &p) { Genre::fromJson(o, p); }},
        {"CategoryModel", [](auto &o, auto &p) { CategoryModel::fromJson(o, p); }},
        {"CastMember", [](auto &o, auto &p) { CastMember::fromJson(o, p); }},
        {"Actor", [](auto &o, auto &p) { Actor::fromJson(o, p); }},
        {"ActorDetail", [](auto &o, auto &p) { ActorDetail::fromJson(o, p); }},
        {"RecommendStats", [](auto &o, auto &p) { RecommendStats::fromJson(o, p); }},
        {"WatchProgress", [](auto &o, auto &p) { WatchProgress::fromJson(o, p); }},
        {"HomeFeed", [](auto &o, auto &p) { HomeFeed::fromJson(o, p); }},
        {"ContentRail", [](auto &o, auto &p) { ContentRail::fromJson(o, p); }},
    };
    return map;
}

} // namespace

class RecordsTest : public QObject
{
    Q_OBJECT

private slots:
    // One key "v" read by one accessor, in an object that sits at "data[3]".
    void readingRules_data()
    {
        QTest::addColumn<QString>("accessor");
        QTest::addColumn<QString>("value"); // JSON text; empty: the key is missing
        QTest::addColumn<QVariant>("expected"); // invalid: absent
        QTest::addColumn<QString>("error");

        // Shared by the rows where a number is present but was not parsed as an integer, or is no
        // number at all.
        const QString expInt = "data[3].v: expected integer";
        QTest::newRow("int") << "int" << "2020" << i64(2020) << "";
        QTest::newRow("int negative") << "int" << "-7" << i64(-7) << "";
        QTest::newRow("int missing") << "int" << "" << QVariant() << "";
        QTest::newRow("int null") << "int" << "null" << QVariant() << "";
        // The written form decides, not the value: the parser stores 2020.0 and 1e2 as doubles,
        // and a double is refused even when it is whole.
        QTest::newRow("int with fraction zero") << "int" << "2020.0" << QVariant() << expInt;
        QTest::newRow("int with exponent") << "int" << "1e2" << QVariant() << expInt;
        QTest::newRow("int as text") << "int" << "\"2020\"" << QVariant() << expInt;
        QTest::newRow("int as boolean") << "int" << "true" << QVariant() << expInt;
        QTest::newRow("int64 max") << "int" << "9223372036854775807" << i64(kMax) << "";
        QTest::newRow("int64 min") << "int" << "-9223372036854775808" << i64(kMin) << "";
        // 2^63 does not fit int64 but fits uint64, so the parser still delivers an integer and the
        // reader can say that it is out of range.
        QTest::newRow("above int64") << "int" << "9223372036854775808" << QVariant()
                                     << "data[3].v: integer out of range";
        // Beyond uint64 the parser falls back to a double, so the same kind of mistake is now
        // reported as "expected integer". The row below does the same on the negative side.
        QTest::newRow("above uint64") << "int" << "18446744073709551616" << QVariant() << expInt;
        QTest::newRow("below int64") << "int" << "-9223372036854775809" << QVariant() << expInt;
        QTest::newRow("required present") << "required" << "5" << i64(5) << "";
        // Missing and null give the same message here, while the optional accessor above treats
        // both as absent.
        QTest::newRow("required missing") << "required" << "" << QVariant()
                                          << "data[3].v: missing required integer";
        QTest::newRow("required null") << "required" << "null" << QVariant()
                                        << "data[3].v: missing required integer";
        QTest::newRow("required fraction") << "required" << "5.5" << QVariant() << expInt;

        QTest::newRow("number from integer") << "number" << "8" << QVariant(8.0) << "";
        QTest::newRow("number") << "number" << "7.25" << QVariant(7.25) << "";
        // The largest uint64 has no exact double. The literal in the expected column is rounded
        // the same way, so the two agree.
        QTest::newRow("number from uint64") << "number" << "18446744073709551615" << QVariant(18446744073709551615.0)
                                            << "";
        QTest::newRow("number null") << "number" << "null" << QVariant() << "";
        QTest::newRow("number as text") << "number" << "\"8\"" << QVariant() << "data[3].v: expected number";

        // This accessor takes integers and fractions alike, drops the fraction toward zero and
        // stops at the int64 limits instead of overflowing. Only a value that is not a number is
        // an error.
        QTest::newRow("truncated fraction") << "truncated" << "66.7" << i64(66) << "";
        QTest::newRow("truncated toward zero") << "truncated" << "-66.7" << i64(-66) << "";
        QTest::newRow("truncated integer") << "truncated" << "600" << i64(600) << "";
        // The -1 is the fallback that the test passes in, not a value the reader chooses.
        QTest::newRow("truncated missing") << "truncated" << "" << i64(-1) << "";
        QTest::newRow("truncated huge") << "truncated" << "1e308" << i64(kMax) << "";
        QTest::newRow("truncated huge negative") << "truncated" << "-1e308" << i64(kMin) << "";
        QTest::newRow("truncated overflowing text") << "truncated" << "1e400" << i64(kMax) << "";
        // 2^63 is one more than the largest int64. The largest int64 itself rounds to 2^63 as a
        // double, so a limit check written with "greater than" would let this value into an
        // undefined cast.
        QTest::newRow("truncated 2^63") << "truncated" << "9223372036854775808.0" << i64(kMax) << "";
        QTest::newRow("truncated uint64") << "truncated" << "18446744073709551615" << i64(kMax) << "";
        QTest::newRow("truncated as text") << "truncated" << "\"1\"" << QVariant() << "data[3].v: expected number";

        QTest::newRow("string") << "string" << "\"فیلم ✓\"" << QVariant("فیلم ✓") << "";
        QTest::newRow("string empty") << "string" << "\"\"" << QVariant("") << "";
        // The length 3 is given explicitly because a plain literal would end at the NUL. The
        // reader must likewise keep the text whole and not cut it to "a".
        QTest::newRow("string with nul") << "string" << "\"a\\u0000b\"" << QVariant(QString::fromUtf8("a\0b", 3))
                                         << "";
        QTest::newRow("string null") << "string" << "null" << QVariant() << "";
        QTest::newRow("string as number") << "string" << "1" << QVariant() << "data[3].v: expected string";
        QTest::newRow("string as list") << "string" << "[]" << QVariant() << "data[3].v: expected string";

        QTest::newRow("bool") << "bool" << "false" << QVariant(false) << "";
        QTest::newRow("bool missing") << "bool" << "" << QVariant() << "";
        // No conversion between kinds: 0 is not false, and the text "true" is not a boolean.
        QTest::newRow("bool as number") << "bool" << "0" << QVariant() << "data[3].v: expected boolean";
        QTest::newRow("bool as text") << "bool" << "\"true\"" << QVariant() << "data[3].v: expected boolean";

        // The two object accessors differ on a wrong type. objectIfObject() returns a null pointer
        // for a list, a text or null, whereas checkObjectType() accepts a missing key but throws
        // for a list.
        QTest::newRow("object if object") << "objectIfObject" << "{}" << QVariant(true) << "";
        QTest::newRow("object if object: list") << "objectIfObject" << "[]" << QVariant(false) << "";
        QTest::newRow("object if object: text") << "objectIfObject" << "\"x\"" << QVariant(false) << "";
        QTest::newRow("object if object: null") << "objectIfObject" << "null" << QVariant(false) << "";
        QTest::newRow("object type check") << "checkObjectType" << "{}" << QVariant(true) << "";
        QTest::newRow("object type check: missing") << "checkObjectType" << "" << QVariant(true) << "";
        QTest::newRow("object type check: list") << "checkObjectType" << "[]" << QVariant()
                                                 << "data[3].v: expected object";
    }
    void readingRules()
    {
        QFETCH(QString, accessor);
        QFETCH(QString, value);
        QFETCH(QVariant, expected);
        QFETCH(QString, error);

        // An empty value column builds an object without the key, which is how the "missing" rows
        // differ from the "null" ones.
        const json::object object = value.isEmpty() ? json::object() : parseObject("{\"v\": " + value + "}");
        const JsonReader r(object, "data[3]");
        QVariant actual;
        // QFAIL inside the lambda leaves only the lambda, but it has already marked the test as
        // failed, so a misspelt accessor name cannot pass unseen.
        const QString thrown = parseErrorOf([&] {
            if (accessor == "int")
                actual = r.optInt("v") ? i64(*r.optInt("v")) : QVariant();
            else if (accessor == "required")
                actual = i64(r.requiredInt("v"));
            else if (accessor == "number")
                actual = r.optNumber("v") ? QVariant(*r.optNumber("v")) : QVariant();
            else if (accessor == "truncated")
                actual = i64(r.truncatedOr("v", -1));
            else if (accessor == "string")
                actual = r.optString("v") ? QVariant(*r.optString("v")) : QVariant();
            else if (accessor == "bool")
                actual = r.optBool("v") ? QVariant(*r.optBool("v")) : QVariant();
            else if (accessor == "objectIfObject")
                actual = r.objectIfObject("v") != nullptr;
            else if (accessor == "checkObjectType")
                r.checkObjectType("v"), actual = true;
            else
                QFAIL("unknown accessor");
        });
        // The error is compared in each row, also when none is expected. The value counts only for
        // rows that read; the expected column of a failing row is ignored.
        QCOMPARE(thrown, error);
        if (error.isEmpty())
            QCOMPARE(actual, expected);
    }

    // No parsed text yields NaN, but a value built in code can; it must not reach an undefined cast.
    void truncatedNaNReadsAsFallback()
    {
        json::object object;
        object["v"] = std::numeric_limits<double>::quiet_NaN();
        // NaN gives the fallback 4, since it has no nearest integer. Negative infinity does have a
        // direction and stops at the lower limit, whatever the fallback.
        QCOMPARE(JsonReader(object).truncatedOr("v", 4), 4);
        QCOMPARE(JsonReader::truncate(-std::numeric_limits<double>::infinity(), 0), kMin);
    }

    void lists_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("lenient");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("error");

        // These rows hold in both modes. Leniency concerns the shape of the list and its elements
        // only: a wrong field inside an element that is an object fails either way.
        for (bool lenient : {false, true}) {
            const char *mode = lenient ? "lenient" : "strict";
            QTest::addRow("%s: missing", mode) << "{}" << lenient << QList<qint64>{} << "";
            QTest::addRow("%s: null", mode) << R"({"data": null})" << lenient << QList<qint64>{} << "";
            QTest::addRow("%s: in order", mode) << R"({"data": [{"id": 3}, {"id": 1}, {"id": 2}]})" << lenient
                                                << QList<qint64>{3, 1, 2} << "";
            // Both elements share the id 1, so the path has to come from the position in the list,
            // data[1], and not from the id.
            QTest::addRow("%s: bad element names its index", mode)
                << R"({"data": [{"id": 1, "year": 2001}, {"id": 1, "year": "2020"}]})" << lenient << QList<qint64>{}
                << "data[1].year: expected integer";
        }
        QTest::newRow("strict: object") << R"({"data": {"id": 1}})" << false << QList<qint64>{}
                                        << "data: expected list";
        QTest::newRow("strict: number element") << R"({"data": [{"id": 1}, 2]})" << false << QList<qint64>{}
                                                << "data[1]: expected object";
        QTest::newRow("lenient: object") << R"({"data": {"id": 1}})" << true << QList<qint64>{} << "";
        QTest::newRow("lenient: text") << R"({"data": "x"})" << true << QList<qint64>{} << "";
        // The number, null, the inner list and the text are passed over, and the two objects keep
        // their order.
        QTest::newRow("lenient: skips non-objects") << R"({"data": [1, {"id": 5}, null, [], "x", {"id": 6}]})"
                                                    << true << QList<qint64>{5, 6} << "";
        // The index counts skipped elements too: 7 sits at 0, so the bad object is data[1], where
        // someone reading the raw answer would look for it.
        QTest::newRow("lenient: path keeps the answer's index") << R"({"data": [7, {"id": "x"}]})" << true
                                                                << QList<qint64>{} << "data[1].id: expected integer";
    }
    void lists()
    {
        QFETCH(QString, json);
        QFETCH(bool, lenient);
        QFETCH(QList<qint64>, ids);
        QFETCH(QString, error);

        const json::object answer = parseObject(json);
        QList<MediaItem> items;
        const QString thrown = parseErrorOf([&] {
            // if_contains() gives a null pointer for a missing key, so the list readers have to
            // accept null as well as a JSON null; both mean an empty list.
            const json::value *data = answer.if_contains("data");
            items = lenient ? lenientList<MediaItem>(data, "data") : strictList<MediaItem>(data, "data");
        });
        QCOMPARE(thrown, error);
        QList<qint64> actual;
        for (const MediaItem &i : items)
            actual.append(i.id());
        // When the reader throws, the assignment to items does not happen and the list stays
        // empty, which is what the failing rows expect.
        QCOMPARE(actual, ids);
    }

    void requiredObject_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("object") << R"({"data": {}})" << "";
        // A missing key and a null share one message; a value of the wrong type gets another. An
        // empty object is enough to pass.
        QTest::newRow("missing") << "{}" << "answer.data: missing required object";
        QTest::newRow("null") << R"({"data": null})" << "answer.data: missing required object";
        QTest::newRow("list") << R"({"data": []})" << "answer.data: expected object";
    }
    void requiredObject()
    {
        QFETCH(QString, json);
        QFETCH(QString, error);
        const json::object answer = parseObject(json);
        // The lu:: is needed because this test function has the same name and would hide the free
        // function.
        QCOMPARE(parseErrorOf([&] { lu::requiredObject(answer, "data", "answer"); }), error);
    }

    // Every record's failures name the exact path of the offending value.
    void readErrors_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error"); // empty: reads

        auto row = [](const char *name, const char *record, const char *json, const char *error) {
            QTest::newRow(name) << QString(record) << QString(json) << QString(error);
        };
        // The id is the one key a title cannot do without; a title made of the id alone reads, as
        // titleDefaults() shows.
        row("title without id", "MediaItem", "{}", "item.id: missing required integer");
        row("title id as text", "MediaItem", R"({"id": "1"})", "item.id: expected integer");
        row("title id beyond int64", "MediaItem", R"({"id": 9223372036854775808})", "item.id: integer out of range");
        row("year as text", "MediaItem", R"({"id": 1, "year": "2020"})", "item.year: expected integer");
        row("year with fraction", "MediaItem", R"({"id": 1, "year": 2020.0})", "item.year: expected integer");
        row("duration as text", "MediaItem", R"({"id": 1, "duration": "90"})", "item.duration: expected integer");
        row("rating as text", "MediaItem", R"({"id": 1, "rating": "8.1"})", "item.rating: expected number");
        row("type not text", "MediaItem", R"({"id": 1, "type": 1})", "item.type: expected string");
        row("free as number", "MediaItem", R"({"id": 1, "is_free": 1})", "item.is_free: expected boolean");
        row("vote as text", "MediaItem", R"({"id": 1, "my_recommendation": "true"})",
            "item.my_recommendation: expected boolean");
        // A null list counts as no list, but a list with a non-object in it, or an object in its
        // place, is an error for genres.
        row("genres null", "MediaItem", R"({"id": 1, "genres": null})", "");
        row("genres [1]", "MediaItem", R"({"id": 1, "genres": [1]})", "item.genres[0]: expected object");
        row("genres object", "MediaItem", R"({"id": 1, "genres": {"id": 1}})", "item.genres: expected list");
        row("genre id fraction", "MediaItem", R"({"id": 1, "genres": [{"id": 1}, {"id": 2.5}]})",
            "item.genres[1].id: expected integer");
        // The path grows by one step per level, so a bad address two lists deep is still named
        // exactly.
        row("nested subtitle", "MediaItem",
            R"({"id": 1, "episodes": [{"id": 1}, {"id": 2, "subtitles": [{"url": 5}]}]})",
            "item.episodes[1].subtitles[0].url: expected string");
        row("cast without id", "MediaItem", R"({"id": 1, "cast": [{"name": "A"}]})",
            "item.cast[0].id: missing required integer");
        // A list in place of the progress object is passed over. Once the value is an object its
        // members are checked strictly, as the next row shows.
        row("progress as list", "MediaItem", R"({"id": 1, "progress": []})", "");
        row("progress completed as text", "MediaItem", R"({"id": 1, "progress": {"position": 1, "completed": "no"}})",
            "item.progress.completed: expected boolean");
        // Follows the same pattern as progress: a text means no statistics, while an object with a
        // text inside is an error.
        row("recommendations as text", "MediaItem", R"({"id": 1, "recommendations": "many"})", "");
        row("recommendations likes as text", "MediaItem", R"({"id": 1, "recommendations": {"likes": "3"}})",
            "item.recommendations.likes: expected number");
        // A read without error, next to rows where the same keys hold a wrong type: the four keys
        // are optional but not unchecked.
        row("tagline", "MediaItem", R"({"id": 1, "tagline": "t", "status": "s", "is_featured": true,)"
            R"("is_trending": false})", "");
        row("tagline as number", "MediaItem", R"({"id": 1, "tagline": 5})", "item.tagline: expected string");
        row("status as boolean", "MediaItem", R"({"id": 1, "status": false})", "item.status: expected string");
        row("featured flag as text", "MediaItem", R"({"id": 1, "is_featured": "yes"})",
            "item.is_featured: expected boolean");
        row("trending flag as number", "MediaItem", R"({"id": 1, "is_trending": 1})",
            "item.is_trending: expected boolean");
        // A category that is no object is ignored, but one that is an object must have its id.
        row("category as text", "MediaItem", R"({"id": 1, "category": "drama"})", "");
        row("category readable", "MediaItem", R"({"id": 1, "category": {"id": 4, "name": "Drama"}})", "");
        row("category without id", "MediaItem", R"({"id": 1, "category": {"name": "Drama"}})",
            "item.category.id: missing required integer");
        row("episode overview as number", "Episode", R"({"id": 1, "overview": 3})", "item.overview: expected string");
        row("episode intro as fraction", "Episode", R"({"id": 1, "intro_end": 30.5})",
            "item.intro_end: expected integer");
        row("episode without id", "Episode", R"({"season": 1})", "item.id: missing required integer");
        row("subtitle format as number", "Subtitle", R"({"format": 1})", "item.format: expected string");
        row("genre without id", "Genre", R"({"name": "Drama"})", "item.id: missing required integer");
        row("genre color as number", "Genre", R"({"id": 1, "color": 16711680})", "item.color: expected string");
        row("category id as text", "CategoryModel", R"({"id": "4"})", "item.id: expected integer");
        row("category description as list", "CategoryModel", R"({"id": 4, "description": []})",
            "item.description: expected string");
        row("cast character as number", "CastMember", R"({"id": 1, "character": 2})",
            "item.character: expected string");
        row("actor without id", "Actor", R"({"name": "A"})", "item.id: missing required integer");
        // Here the object is mandatory: a detail page has nothing to show without its actor, so a
        // missing one fails instead of reading as absent.
        row("actor detail without actor", "ActorDetail", R"({"titles": []})", "item.actor: missing required object");
        row("actor detail bad actor", "ActorDetail", R"({"actor": {"id": 1.5}})", "item.actor.id: expected integer");
        // The titles are read leniently: the 3 is skipped, yet it still takes index 0, and the bad
        // year is reported at titles[1].
        row("actor detail bad title", "ActorDetail", R"({"actor": {"id": 1}, "titles": [3, {"id": 1, "year": "x"}]})",
            "item.titles[1].year: expected integer");
        row("progress episode id as text", "WatchProgress", R"({"episode_id": "3"})",
            "item.episode_id: expected number");
        // Unlike the ids of records, this id goes through the truncating reader, so 3.5 reads
        // while a text does not.
        row("progress episode id as fraction", "WatchProgress", R"({"episode_id": 3.5})", "");
        row("progress percent as text", "WatchProgress", R"({"percent": "10%"})", "item.percent: expected number");
        row("stats total as boolean", "RecommendStats", R"({"total": true})", "item.total: expected number");
        row("featured without id", "HomeFeed", R"({"featured": {"title": "x"}})",
            "item.featured.id: missing required integer");
        // The rails themselves are read strictly, in contrast to the titles of an actor, where an
        // object in place of the list gives an empty one.
        row("rails as object", "HomeFeed", R"({"rails": {}})", "item.rails: expected list");
        row("rail item year as text", "HomeFeed", R"({"rails": [{"items": []}, {"items": [{"id": 1, "year": "x"}]}]})",
            "item.rails[1].items[0].year: expected integer");
        row("rail key as number", "ContentRail", R"({"key": 1})", "item.key: expected string");
    }
    void readErrors()
    {
        QFETCH(QString, record);
        QFETCH(QString, json);
        QFETCH(QString, error);
        const json::object object = parseObject(json);
        // "item" is the starting path handed to the reader, which is why each expected message
        // begins with it.
        QCOMPARE(parseErrorOf([&] { readers()[record](object, "item"); }), error);
    }

    // Cut at most max characters, never inside a character, and say so with an ellipsis.
    void shortenedTexts_data()
    {
        QTest::addColumn<QString>("text");
        // Counted in UTF-16 units, with the ellipsis included.
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        const QString film = QString::fromUtf8("\xF0\x9F\x8E\xAC"); // one character, two UTF-16 units
        const QString kasra = QString::fromUtf8("\xD9\x90");     // a mark that belongs to the letter before it
        QTest::newRow("short") << "abc" << 5 << "abc";
        QTest::newRow("exactly max") << "abcde" << 5 << "abcde";
        // The ellipsis takes one of the five places, so four letters remain.
        QTest::newRow("one over") << "abcdef" << 5 << QString("abcd") + QChar(0x2026);
        // Four units fit before the ellipsis, but the fourth is the first half of the pair. The
        // whole character goes, and the result is shorter than the limit.
        QTest::newRow("pair at the cut") << QString("abc") + film + "de" << 5 << QString("abc") + QChar(0x2026);
        // Here the pair ends exactly at the fourth unit and stays; with the ellipsis the text is 5
        // units long.
        QTest::newRow("pair kept whole") << QString("ab") + film + "def" << 5 << QString("ab") + film + QChar(0x2026);
        // Room for three units would keep the third letter and lose the mark on it, which changes
        // how it is read. The cut moves back in front of that letter, leaving two letters and the
        // ellipsis.
        QTest::newRow("letter and its mark") << QString::fromUtf8("\xD8\xA7\xD8\xA8\xD8\xAA") + kasra + "xyz" << 4
                                             << QString::fromUtf8("\xD8\xA7\xD8\xA8") + QChar(0x2026);
        QTest::newRow("persian") << QString::fromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xAF\xD9\x86\xDB\x8C\xD8\xA7") << 5
                                 << QString::fromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85") + QChar(0x2026);
    }
    void shortenedTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(shortenedText(text, max), expected);
        // Kept in a named variable because the view below points into it. The limit still means
        // UTF-16 units there, although the input is measured in bytes, so both overloads must give
        // the same text.
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(shortenedText(std::string_view(utf8.constData(), size_t(utf8.size())), max), expected);
    }

    // An oversized text in an answer is cut while it is read: names and addresses to a line's worth, overviews and
    // other prose to a long page. The bytes cut at a multi-byte character are never decoded into a stray mark.
    void oversizedTextsAreCut()
    {
        const std::string persian = "\xD9\x81\xDB\x8C\xD9\x84\xD9\x85 "; // "film " in Persian, 9 bytes
        std::string huge;
        // Repeats the nine bytes until the text passes 3 MiB. The letters take two bytes each, so
        // a cut at an arbitrary byte can fall inside one.
        while (huge.size() < 3 * 1024 * 1024)
            huge += persian;
        json::object object = parseObject(R"({"id": 1})");
        object["title"] = json::string(huge);
        object["overview"] = json::string(huge);
        object["poster_url"] = json::string(huge);
        const MediaItem read = MediaItem::fromJson(object);
        // The limit is reached exactly, with the ellipsis as the last of the counted characters.
        QCOMPARE(read.title().size(), kMaxShortText);
        QCOMPARE(read.title().back(), QChar(0x2026));
        // Without the ellipsis, what is left must be an unchanged beginning of the original.
        QVERIFY(QString::fromUtf8(huge.data(), qsizetype(huge.size())).startsWith(read.title().chopped(1)));
        QCOMPARE(read.overview()->size(), kMaxLongText);
        // A replacement character would show that half a letter had been decoded at the cut.
        QVERIFY(!read.overview()->contains(QChar::ReplacementCharacter));
        QCOMPARE(read.posterUrl()->size(), kMaxShortText);

        json::object actor = parseObject(R"({"id": 2})");
        actor["name"] = json::string(huge);
        actor["bio"] = json::string(huge);
        const Actor person = Actor::fromJson(actor);
        QCOMPARE(person.name().size(), kMaxShortText);
        QCOMPARE(person.bio()->size(), kMaxLongText);

        // Texts of ordinary length are read as they are.
        object["title"] = json::string(persian + persian);
        // Guards the other side: a text under the limit must come back byte for byte and without
        // an ellipsis.
        QCOMPARE(MediaItem::fromJson(object).title().toUtf8().toStdString(), persian + persian);
    }

    // Any JSON value under any key of a title either reads or fails with an error at that key; nothing else.
    void hostileValuesUnderEveryTitleKey()
    {
        const QStringList keys{"id", "type", "title", "slug", "overview", "poster_url", "backdrop_url", "trailer_url",
                               "video_url", "year", "duration", "rating", "certification", "seasons_count", "is_free",
                               "download_enabled", "genres", "episodes", "subtitles", "progress", "cast",
                               "recommendations", "my_recommendation", "tagline", "status", "is_featured",
                               "is_trending", "category"};
        // Covers each JSON kind plus the awkward cases: numbers beyond int64 and beyond double, a
        // NUL, characters outside the basic plane, and lists with wrong or incomplete elements.
        const QStringList values{"null", "true", "0", "-1", "1.5", "1e308", "-1e400", "18446744073709551615",
                                 "\"\"", "\"\\u0000\"", "\"ä🎬\"", "[]", "{}", "[1]", "[{}]", "[null]",
                                 "[{\"id\": 1}]", "{\"id\": 1}", "[[{}]]"};
        for (const QString &key : keys) {
            for (const QString &value : values) {
                // Starts from a title that reads, so a failure can come only from the key under
                // test. For the key "id" the valid value is overwritten.
                json::object object = parseObject("{\"id\": 1}");
                object[key.toStdString()] = json::parse(value.toStdString());
                const QString error = parseErrorOf([&] { MediaItem::fromJson(object, "t"); });
                // The error may sit at the value itself ("t.genres:"), in a list element
                // ("t.genres[") or in a member ("t.cast.")). The closing character keeps a key
                // from matching a longer one that begins the same way.
                if (!error.isEmpty() && !error.startsWith("t." + key + ":") && !error.startsWith("t." + key + "[")
                    && !error.startsWith("t." + key + "."))
                    QFAIL(qPrintable(key + " = " + value + " gave " + error));
            }
        }
    }

    void fullTitle()
    {
        // One title with nearly all keys filled, so a reader that takes a value from the wrong key
        // shows up. The texts differ from each other where they could be confused, and the unknown
        // key at the end must be ignored.
        const MediaItem m = item(
            R"({"id": 42, "type": "series", "title": "Night Garden", "slug": "night-garden",)"
            R"("overview": "Tehran, 1950s.", "poster_url": "cdn.test/img/p.jpg", "backdrop_url": "cdn.test/img/b.jpg",)"
            R"("trailer_url": "cdn.test/v/t.m3u8", "video_url": "cdn.test/v/m.m3u8", "year": 2015, "duration": 50,)"
            R"("rating": 8.7, "certification": "+15", "seasons_count": 3, "is_free": true, "download_enabled": false,)"
            R"("genres": [{"id": 1, "name": "Drama", "slug": "drama", "color": "112233"}],)"
            R"("episodes": [{"id": 7, "season": 2, "episode_number": 4, "title": "E4",)"
            R"(             "still_url": "cdn.test/img/s.jpg", "video_url": "cdn.test/v/e.m3u8", "duration": 48,)"
            R"(             "intro_end": 90, "download_enabled": false, "overview": "x",)"
            R"(             "subtitles": [{"language": "fa", "label": "فارسی", "url": "cdn.test/s/fa.vtt"}]}],)"
            R"("subtitles": [{"language": "en", "label": "English", "url": "cdn.test/s/en.srt", "format": "srt"}],)"
            R"("progress": {"position": 95.9, "duration": 600, "percent": 0.16},)"
            R"("cast": [{"id": 9, "name": "A", "character": "B", "photo_url": "cdn.test/img/a.jpg"}],)"
            R"("recommendations": {"total": 3, "likes": 2, "dislikes": 1, "percent": 66.7},)"
            R"("my_recommendation": false, "tagline": "t", "category": {"id": 2, "name": "Iranian"},)"
            R"("unknown_key": {"ignored": [1, 2]}})");
        QCOMPARE(m.id(), 42);
        QCOMPARE(m.type(), MediaType::series);
        QCOMPARE(m.title(), "Night Garden");
        QCOMPARE(m.slug(), "night-garden");
        QCOMPARE(m.overview(), "Tehran, 1950s.");
        QCOMPARE(m.posterUrl(), "cdn.test/img/p.jpg");
        QCOMPARE(m.backdropUrl(), "cdn.test/img/b.jpg");
        QCOMPARE(m.trailerUrl(), "cdn.test/v/t.m3u8");
        QCOMPARE(m.videoUrl(), "cdn.test/v/m.m3u8");
        QCOMPARE(m.year(), 2015);
        QCOMPARE(m.duration(), 50);
        QCOMPARE(m.rating(), 8.7);
        QCOMPARE(m.certification(), "+15");
        QCOMPARE(m.seasonsCount(), 3);
        QVERIFY(m.isFree());
        QVERIFY(!m.downloadEnabled());
        QCOMPARE(m.genres().size(), 1);
        QCOMPARE(m.genres()[0].name(), "Drama");
        QCOMPARE(m.genres()[0].slug(), "drama");
        QCOMPARE(m.genres()[0].color(), "112233");

        QCOMPARE(m.episodes().size(), 1);
        const Episode &e = m.episodes()[0];
        QCOMPARE(e.id(), 7);
        QCOMPARE(e.season(), 2);
        QCOMPARE(e.episodeNumber(), 4);
        QCOMPARE(e.title(), "E4");
        QCOMPARE(e.stillUrl(), "cdn.test/img/s.jpg");
        QCOMPARE(e.videoUrl(), "cdn.test/v/e.m3u8");
        QCOMPARE(e.duration(), 48);
        QCOMPARE(e.introEnd(), 90);
        QVERIFY(!e.downloadEnabled());
        QCOMPARE(e.subtitles().size(), 1);
        QCOMPARE(e.subtitles()[0].label(), "فارسی");
        // This subtitle has no format in the fixture and gets "vtt"; the title's own subtitle
        // below states "srt" and keeps it.
        QCOMPARE(e.subtitles()[0].format(), "vtt");

        QCOMPARE(m.subtitles().size(), 1);
        QCOMPARE(m.subtitles()[0].language(), "en");
        QCOMPARE(m.subtitles()[0].url(), "cdn.test/s/en.srt");
        QCOMPARE(m.subtitles()[0].format(), "srt");
        // The position 95.9 loses its fraction, while the percentage of the progress stays a
        // double.
        QCOMPARE(m.progress(), WatchProgress(95, 600, 0.16));
        QCOMPARE(m.cast().size(), 1);
        QCOMPARE(m.cast()[0].id(), 9);
        QCOMPARE(m.cast()[0].name(), "A");
        QCOMPARE(m.cast()[0].character(), "B");
        QCOMPARE(m.cast()[0].photoUrl(), "cdn.test/img/a.jpg");
        // The percentage is a whole number here: 66.7 becomes 66, not 67.
        QCOMPARE(m.recommendations(), RecommendStats(3, 2, 1, 66));
        // The vote is optional, so a false that was sent must stay apart from no vote at all,
        // which titleDefaults() checks.
        QCOMPARE(m.myRecommendation(), false);
    }

    void titleDefaults()
    {
        // Explicit nulls must behave like missing keys, for a text, a number and a list.
        const MediaItem m = item(R"({"id": 1, "overview": null, "rating": null, "genres": null})");
        QCOMPARE(m.type(), MediaType::movie);
        QCOMPARE(m.title(), "");
        QCOMPARE(m.slug(), "");
        QVERIFY(!m.overview() && !m.posterUrl() && !m.backdropUrl() && !m.trailerUrl() && !m.videoUrl());
        QVERIFY(!m.year() && !m.duration() && !m.certification() && !m.seasonsCount());
        // The rating has no absent state and reads as 0, unlike the year or the duration, which
        // stay empty.
        QCOMPARE(m.rating(), 0.0);
        QVERIFY(!m.isFree());
        // The two flags have opposite defaults: downloads are allowed unless the answer says no,
        // whereas a title is free only when it says so.
        QVERIFY(m.downloadEnabled());
        QVERIFY(m.genres().isEmpty() && m.episodes().isEmpty() && m.subtitles().isEmpty() && m.cast().isEmpty());
        QVERIFY(!m.progress() && !m.recommendations() && !m.myRecommendation());
        // A rating may come without a decimal point; the integer 8 is accepted as a number.
        QCOMPARE(item(R"({"id": 1, "rating": 8})").rating(), 8.0);
    }

    void mediaType_data()
    {
        QTest::addColumn<QString>("type"); // JSON text; empty: missing
        QTest::addColumn<bool>("series");
        QTest::newRow("series") << "\"series\"" << true;
        // The comparison is exact, with no change of case and no trimming. Whatever is not
        // precisely "series" is a movie, including a missing type.
        QTest::newRow("capitalised") << "\"Series\"" << false;
        QTest::newRow("padded") << "\" series\"" << false;
        QTest::newRow("movie") << "\"movie\"" << false;
        QTest::newRow("other text") << "\"documentary\"" << false;
        QTest::newRow("missing") << "" << false;
        QTest::newRow("null") << "null" << false;
    }
    void mediaType()
    {
        QFETCH(QString, type);
        QFETCH(bool, series);
        const MediaItem m = item(type.isEmpty() ? R"({"id": 12})" : R"({"id": 12, "type": )" + type + "}");
        QCOMPARE(m.type(), series ? MediaType::series : MediaType::movie);
        QCOMPARE(m.typeLabel(), series ? "Series" : "Movie");
        // The kind is part of the key, so a movie and a series with the same number do not
        // collide.
        QCOMPARE(m.libraryKey(), series ? "series:12" : "movie:12");
    }

    void durationLabel_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("label");
        QTest::newRow("series, one season") << R"("type": "series", "seasons_count": 1)" << "1 Season";
        QTest::newRow("series, two seasons") << R"("type": "series", "seasons_count": 2)" << "2 Seasons";
        QTest::newRow("series, three seasons") << R"("type": "series", "seasons_count": 3)" << "3 Seasons";
        // Without a count a series is taken to have one season. The plural needs more than one,
        // which is why a stated 0 reads "0 Season".
        QTest::newRow("series, no count") << R"("type": "series")" << "1 Season";
        QTest::newRow("series, zero seasons") << R"("type": "series", "seasons_count": 0)" << "0 Season";
        QTest::newRow("series ignores duration") << R"("type": "series", "duration": 125)" << "1 Season";
        QTest::newRow("movie, no duration") << R"("seasons_count": 2)" << "";
        QTest::newRow("movie, 45 min") << R"("duration": 45)" << "45m";
        QTest::newRow("movie, 59 min") << R"("duration": 59)" << "59m";
        // From a full hour on, both parts are shown, even when the minutes are 0.
        QTest::newRow("movie, 60 min") << R"("duration": 60)" << "1h 0m";
        QTest::newRow("movie, 125 min") << R"("duration": 125)" << "2h 5m";
        QTest::newRow("movie, 0 min") << R"("duration": 0)" << "0m";
        // The minutes are the non-negative remainder: -5 modulo 60 is 55. The hour count is not
        // positive, so no hours are written; -65 gives the same text.
        QTest::newRow("movie, negative") << R"("duration": -5)" << "55m";
        QTest::newRow("movie, negative beyond an hour") << R"("duration": -65)" << "55m";
        // 60 x 153722867280912930 is 9223372036854775800, which leaves 7 minutes. The row shows
        // that nothing overflows on the way.
        QTest::newRow("movie, int64 max") << R"("duration": 9223372036854775807)" << "153722867280912930h 7m";
        QTest::newRow("movie, int64 min") << R"("duration": -9223372036854775808)" << "52m";
    }
    void durationLabel()
    {
        QFETCH(QString, keys);
        QFETCH(QString, label);
        // The row's keys are pasted in after the id, so each row has to hold at least one key and
        // no trailing comma.
        QCOMPARE(item(R"({"id": 1, )" + keys + "}").durationLabel(), label);
    }

    void primaryStream_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("stream"); // invalid: absent
        QTest::newRow("own video") << R"("video_url": "v", "trailer_url": "t")" << QVariant("v");
        // The title's own video comes first, even when there are episodes.
        QTest::newRow("own video before episodes") << R"("video_url": "v", "episodes": [{"id": 1, "video_url": "e"}])"
                                                   << QVariant("v");
        // An empty address counts as no video, so with no episodes the trailer is next.
        QTest::newRow("empty video, no episodes: trailer") << R"("video_url": "", "trailer_url": "t")"
                                                           << QVariant("t");
        QTest::newRow("no video, no trailer") << R"("title": "x")" << QVariant();
        // The trailer is the last resort and is not checked again: an empty one is returned as an
        // empty text, not as absent.
        QTest::newRow("empty trailer is passed on") << R"("trailer_url": "")" << QVariant("");
        QTest::newRow("series: first episode")
            << R"("type": "series", "trailer_url": "t", "episodes": [{"id": 1, "video_url": "e1"},)"
                 R"({"id": 2, "video_url": "e2"}])"
            << QVariant("e1");
        // Once there are episodes, only the first decides. Neither the second episode's video nor
        // the trailer steps in.
        QTest::newRow("series: first episode without video")
            << R"("type": "series", "trailer_url": "t", "episodes": [{"id": 1}, {"id": 2, "video_url": "e2"}])"
            << QVariant();
    }
    void primaryStream()
    {
        QFETCH(QString, keys);
        QFETCH(QVariant, stream);
        const std::optional<QString> actual = item(R"({"id": 1, )" + keys + "}").primaryStream();
        // An invalid variant stands for an absent stream and does not equal one holding an empty
        // text, so the two outcomes stay apart.
        QCOMPARE(actual ? QVariant(*actual) : QVariant(), stream);
    }

    void accentColor_data()
    {
        QTest::addColumn<QString>("color"); // JSON text; empty: missing
        QTest::addColumn<QRgb>("argb");
        // The fallback for unreadable colours, the same value as the accent of the standard player
        // theme.
        const QRgb red = 0xFFE50914;
        QTest::newRow("hash and six digits") << "\"#1A2B3C\"" << QRgb(0xFF1A2B3C);
        QTest::newRow("lower case") << "\"#1a2b3c\"" << QRgb(0xFF1A2B3C);
        QTest::newRow("six digits, no hash") << "\"00c2ff\"" << QRgb(0xFF00C2FF);
        // With eight digits the first two are the alpha: 80 is about half transparent. Six digits
        // are taken as opaque.
        QTest::newRow("eight digits keep alpha") << "\"80FF0000\"" << QRgb(0x80FF0000);
        // A fully transparent colour is a valid answer and must not be mistaken for a failed
        // reading.
        QTest::newRow("hash and eight digits") << "\"#00123456\"" << QRgb(0x00123456);
        // Hashes are removed wherever they stand, and the digits are counted afterwards: here
        // 1A2B3C remains, which is six.
        QTest::newRow("every hash removed") << "\"#1A#2B3C#\"" << QRgb(0xFF1A2B3C);
        QTest::newRow("three digits") << "\"#abc\"" << red;
        QTest::newRow("not hexadecimal") << "\"12345G\"" << red;
        // Eight characters long, so the length check passes. Number parsers tend to accept such a
        // prefix, as they do the sign and the space in the next rows, so the characters themselves
        // have to be checked.
        QTest::newRow("hex prefix") << "\"0x123456\"" << red;
        QTest::newRow("sign") << "\"+1234567\"" << red;
        QTest::newRow("space") << "\" 1234567\"" << red;
        // These are six digits by Unicode's definition, so a test for "is a digit" is too wide;
        // only 0-9 and a-f count.
        QTest::newRow("non-Latin digits") << "\"١٢٣٤٥٦\"" << red;
        QTest::newRow("seven digits") << "\"1234567\"" << red;
        QTest::newRow("ten digits") << "\"1A2B3C4D5E\"" << red;
        QTest::newRow("only hashes") << "\"######\"" << red;
        QTest::newRow("empty") << "\"\"" << red;
        QTest::newRow("missing") << "" << red;
    }
    void accentColor()
    {
        QFETCH(QString, color);
        QFETCH(QRgb, argb);
        const QString json = color.isEmpty() ? R"({"id": 1})" : R"({"id": 1, "color": )" + color + "}";
        const Genre g = Genre::fromJson(parseObject(json));
        QCOMPARE(g.accentColor().rgba(), argb);
    }

    void episodeAndSubtitleDefaults()
    {
        const Episode e = Episode::fromJson(parseObject(R"({"id": 3, "subtitles": [{"url": "u"}]})"));
        // A season defaults to 1 but an episode number to 0.
        QCOMPARE(e.season(), 1);
        QCOMPARE(e.episodeNumber(), 0);
        QCOMPARE(e.title(), "");
        QVERIFY(!e.stillUrl() && !e.videoUrl() && !e.duration() && !e.introEnd());
        QVERIFY(e.downloadEnabled());
        // value(0) gives an empty record if the list is empty, so a lost subtitle fails in the
        // comparison below and not with an access beyond the end.
        const Subtitle s = e.subtitles().value(0);
        QCOMPARE(s.url(), "u");
        QCOMPARE(s.format(), "vtt");
        QCOMPARE(s.label(), "");
        QCOMPARE(s.language(), "");
    }

    void smallRecords()
    {
        const CategoryModel c = CategoryModel::fromJson(parseObject(R"({"id": 2, "name": "Kids", "slug": "kids",)"
            R"("description": "For children"})"));
        QCOMPARE(c.name(), "Kids");
        QCOMPARE(c.slug(), "kids");
        QCOMPARE(c.description(), "For children");
        QVERIFY(!CategoryModel::fromJson(parseObject(R"({"id": 2})")).description());

        const Genre g = Genre::fromJson(parseObject(R"({"id": 1})"));
        QCOMPARE(g.name(), "");
        QVERIFY(!g.color());

        const ActorDetail a = ActorDetail::fromJson(parseObject(R"({"actor": {"id": 5, "name": "Leila",)"
            R"("photo_url": "cdn.test/img/l.jpg", "bio": "Born in Tehran."}, "titles": [{"id": 1}, 2, {"id": 3}]})"));
        QCOMPARE(a.actor().name(), "Leila");
        QCOMPARE(a.actor().photoUrl(), "cdn.test/img/l.jpg");
        QCOMPARE(a.actor().bio(), "Born in Tehran.");
        // The 2 between the objects is skipped, so the second title is the one with id 3.
        QCOMPARE(a.titles().size(), 2);
        QCOMPARE(a.titles()[1].id(), 3);
        // An object in place of the titles gives an empty list and no error.
        QCOMPARE(ActorDetail::fromJson(parseObject(R"({"actor": {"id": 5}, "titles": {"id": 1}})")).titles().size(), 0);
    }

    void watchProgress_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("percent");
        // The id is optional in the record; the row uses -1 for "none", matched by value_or(-1)
        // below.
        QTest::addColumn<qint64>("episode"); // -1: none
        QTest::addColumn<bool>("completed");
        QTest::newRow("fraction dropped") << R"({"position": 95.9, "duration": 600, "percent": 0.16})" << qint64(95)
                                          << qint64(600) << 0.16 << qint64(-1) << false;
        QTest::newRow("empty") << "{}" << qint64(0) << qint64(0) << 0.0 << qint64(-1) << false;
        QTest::newRow("nulls") << R"({"position": null, "duration": null, "percent": null, "episode_id": null})"
                               << qint64(0) << qint64(0) << 0.0 << qint64(-1) << false;
        // The 1 is an integer in the JSON and must still arrive as the double 1.0.
        QTest::newRow("integer percent, episode") << R"({"position": 10, "percent": 1, "episode_id": 8, "completed": true})"
                                                  << qint64(10) << qint64(0) << 1.0 << qint64(8) << true;
        // Truncation goes toward zero, so -3.7 becomes -3 and not -4. Negative positions are
        // passed on, not raised to 0.
        QTest::newRow("negative") << R"({"position": -3.7})" << qint64(-3) << qint64(0) << 0.0 << qint64(-1) << false;
        // Both values lie far outside int64 and stop at its limits.
        QTest::newRow("huge") << R"({"position": 1e308, "duration": -1e308})" << kMax << kMin << 0.0 << qint64(-1)
                              << false;
    }
    void watchProgress()
    {
        QFETCH(QString, json);
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(double, percent);
        QFETCH(qint64, episode);
        QFETCH(bool, completed);
        const WatchProgress p = WatchProgress::fromJson(parseObject(json));
        QCOMPARE(p.position(), position);
        QCOMPARE(p.duration(), duration);
        QCOMPARE(p.percent(), percent);
        QCOMPARE(p.episodeId().value_or(-1), episode);
        QCOMPARE(p.completed(), completed);
    }

    void recommendStats()
    {
        // The total 3.9 becomes 3; all four numbers are truncated the same way.
        QCOMPARE(RecommendStats::fromJson(parseObject(R"({"total": 3.9, "likes": 2, "dislikes": 1, "percent": 66.7})")),
                 RecommendStats(3, 2, 1, 66));
        // An empty object gives the same record as the default constructor, and the next line pins
        // that record to four zeros.
        QCOMPARE(RecommendStats::fromJson(parseObject("{}")), RecommendStats());
        QCOMPARE(RecommendStats(), RecommendStats(0, 0, 0, 0));
    }

    void homeFeed()
    {
        const HomeFeed feed = HomeFeed::fromJson(parseObject(
            R"({"featured": {"id": 1, "title": "Top"},)"
            R"("rails": [{"key": "trending", "title": "Trending", "items": [{"id": 2}, {"id": 3}]}, {"key": "x"}]})"));
        QVERIFY(feed.featured());
        QCOMPARE(feed.featured()->title(), "Top");
        QCOMPARE(feed.rails().size(), 2);
        QCOMPARE(feed.rails()[0].key(), "trending");
        QCOMPARE(feed.rails()[0].title(), "Trending");
        QCOMPARE(feed.rails()[0].items().size(), 2);
        QCOMPARE(feed.rails()[0].items()[1].id(), 3);
        // The second rail has only a key: its title reads as empty and its items as an empty list.
        QCOMPARE(feed.rails()[1].title(), "");
        QVERIFY(feed.rails()[1].items().isEmpty());

        // A list under "featured" counts as no featured title, even though it contains a readable
        // one.
        const HomeFeed bare = HomeFeed::fromJson(parseObject(R"({"featured": [{"id": 1}]})"));
        QVERIFY(!bare.featured());
        QVERIFY(bare.rails().isEmpty());
    }

    // Records are handed around by value everywhere; a copy must share, not duplicate, what it holds.
    void copiesShareData()
    {
        const MediaItem a = item(R"({"id": 1, "title": "T", "poster_url": "p", "genres": [{"id": 1}],)"
            R"("episodes": [{"id": 2, "subtitles": [{"url": "s"}]}]})");
        const MediaItem b = a;
        // Compares addresses, not texts. The accessors return references into the shared data, so
        // equal addresses show that the copy points to the same storage.
        QCOMPARE(&b.title(), &a.title());
        QCOMPARE(&b.posterUrl(), &a.posterUrl());
        QCOMPARE(&b.genres(), &a.genres());
        const Episode e = a.episodes()[0];
        QCOMPARE(&e.subtitles(), &a.episodes()[0].subtitles());

        const QVariant v = QVariant::fromValue(a);
        // The copy taken out of the variant is a temporary, but the address it yields belongs to
        // data that `a` still holds.
        QCOMPARE(&v.value<MediaItem>().title(), &a.title());

        const HomeFeed feed = HomeFeed::fromJson(parseObject(R"({"rails": [{"items": [{"id": 1}]}]})"));
        const HomeFeed feedCopy = feed;
        QCOMPARE(&feedCopy.rails(), &feed.rails());

        QCOMPARE(&MediaItem().title(), &MediaItem().title()); // empty records share one empty state
    }

    // What QML sees: read-only properties, absent members as undefined, lists of gadgets.
    void qmlValueSurface()
    {
        const MediaItem m = item(R"({"id": 4, "type": "series", "title": "T", "year": 2020, "seasons_count": 2,)"
            R"("genres": [{"id": 1, "name": "Drama", "color": "102030"}], "progress": {"position": 30}})");
        const QVariant v = QVariant::fromValue(m);
        const QMetaObject *meta = v.metaType().metaObject();
        QVERIFY(meta);
        // Starts at propertyOffset() to look at the properties the record itself declares. A
        // writable one would let QML change a value that is meant to be shared.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            QVERIFY2(!meta->property(i).isWritable(), meta->property(i).name());

        auto prop = [&](const char *name) { return gadgetProperty(v, name); };
        QCOMPARE(prop("title"), QVariant("T"));
        QCOMPARE(prop("year").toLongLong(), 2020);
        // An absent optional has to become an invalid variant, because that is what a script sees
        // as undefined. An empty text would look like a real value.
        QVERIFY(!prop("overview").isValid());
        QCOMPARE(prop("type").toInt(), int(MediaType::series));
        QCOMPARE(prop("durationLabel"), QVariant("2 Seasons"));
        QCOMPARE(prop("libraryKey"), QVariant("series:4"));
        QCOMPARE(prop("isSeries"), QVariant(true));
        // Nested records must be gadgets as well, or QML could not reach their members.
        QCOMPARE(gadgetProperty(prop("progress"), "position").toLongLong(), 30);
        // value(0) yields an invalid variant for an empty list, which then reads as the
        // missing-property marker.
        const QVariant genre = prop("genres").toList().value(0);
        QCOMPARE(gadgetProperty(genre, "name"), QVariant("Drama"));
        QCOMPARE(gadgetProperty(genre, "accentColor").value<QColor>().rgba(), QRgb(0xFF102030));

        // Through a script engine, as bindings read it.
        QJSEngine engine;
        // The strict === accepts undefined only, so a null in its place would print false. The
        // stream is undefined because this series has no video, no episodes and no trailer.
        QJSValue fn = engine.evaluate(QStringLiteral(
            "(function(m) { return [m.title, m.year, m.overview === undefined, m.genres[0].name,"
            " m.progress.position, m.primaryStream === undefined].join('|'); })"));
        const QJSValue result = fn.call({engine.toScriptValue(m)});
        QCOMPARE(result.toString(), "T|2020|true|Drama|30|true");
    }
};

// Creates just a core application. The colours read here are plain values and need no window
// system.
QTEST_GUILESS_MAIN(RecordsTest)
#include "records_test.moc"
