// The catalogue endpoints against a real server on loopback, with a real cache folder.
#include "core/api_client.h"
#include "core/json_cache.h"
#include "models/json_reader.h"
#include "services/catalog_repository.h"
#include "await.h"
#include "fake_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
namespace json = boost::json;

// QTest::addColumn rejects at compile time a type that is not declared to Qt's meta-type system,
// so both column types of catalogQueryOrderAndTrimming_data() are declared here, at global scope
// and ahead of their use.
Q_DECLARE_METATYPE(lu::CatalogFilter)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Bare JSON objects, spliced into the answers below. The ids, types and slugs matter: later tests
// compare them and expect them in request paths.
const QByteArray kMovie = R"({"id":1,"type":"movie","title":"One","slug":"one"})";
const QByteArray kSeries = R"({"id":2,"type":"series","title":"Two","slug":"two"})";

// Runs the task to its end and hands back what it threw, dropping any result. A task that succeeds
// gives a null pointer, which isA() answers with false, so an unexpected success fails the check
// instead of passing unnoticed.
template<typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// An exception_ptr shows its type only when rethrown, so the catch clause does the test; types
// derived from E match as well. Null and any other exception give false.
template<typename E>
bool isA(const std::exception_ptr &p)
{
    try {
        if (p)
            std::rethrow_exception(p);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Gives an empty text for null or for another kind of exception, so a comparison with the expected
// message fails without anything escaping from the test.
QString parseMessage(const std::exception_ptr &p)
{
    try {
        if (p)
            std::rethrow_exception(p);
    } catch (const ParseError &e) {
        return e.message();
    } catch (...) {
    }
    return {};
}

} // namespace

// Each test registers answers on the loopback service, awaits a repository call, then checks the
// parsed result, the request that was sent or the failure. The repository gets the shared
// ApiClient, but a cache of its own in a temporary folder.
class CatalogRepositoryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    // Deletes its folder when destroyed, so no cached answer survives into the next test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<JsonCache> m_cache;
    std::unique_ptr<CatalogRepository> m_repo;

    // The path stays percent-encoded as it was sent, which slugsAreOnePathSegment() relies on.
    QString path() const { return m_service->lastRequest().path; }

private slots:
    // Qt Test calls this before every test function and every data row. The ApiClient outlives a
    // test, so its address and token are set anew each time; the cache needs the folder first, and
    // the repository needs the cache.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_cache = std::make_unique<JsonCache>(m_dir->path());
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        ApiClient::instance().setToken(std::nullopt);
        m_repo = std::make_unique<CatalogRepository>(ApiClient::instance(), *m_cache);
    }

    void catalogQueryOrderAndTrimming_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<std::optional<QString>>("sort");
        QTest::addColumn<CatalogFilter>("filter");
        QTest::addColumn<QString>("query");
        QTest::newRow("page only") << 1 << std::optional<QString>() << CatalogFilter{} << "page=1&per_page=21";
        // CatalogFilter is filled in the order category, genre, search text, first year, last
        // year, which is not the order sent: "kids" comes first here but follows the genre in the
        // query. " love " loses its outer spaces.
        QTest::newRow("everything, in order")
            << 3 << std::optional<QString>(QStringLiteral("rating"))
            << CatalogFilter{QStringLiteral("kids"), QStringLiteral("drama"), QStringLiteral(" love "), 1990, 2020}
            << "sort=rating&q=love&genre=drama&category=kids&year_min=1990&year_max=2020&page=3&per_page=21";
        QTest::newRow("blank search is not sent")
            << 1 << std::optional<QString>() << CatalogFilter{{}, {}, QStringLiteral("   "), {}, {}}
            << "page=1&per_page=21";
        // An unset genre is left out, as in the rows above, while one set to an empty text still
        // goes out as "genre=".
        QTest::newRow("empty genre is sent empty")
            << 2 << std::optional<QString>() << CatalogFilter{{}, QString(""), {}, {}, {}} << "genre=&page=2&per_page=21";
        // Unescaped, the "&" would start a parameter named "b" and the "+" could be read as a
        // space.
        QTest::newRow("search text is data")
            << 1 << std::optional<QString>() << CatalogFilter{{}, {}, QStringLiteral("a&b=c+d"), {}, {}}
            << "q=a%26b%3Dc%2Bd&page=1&per_page=21";
    }
    void catalogQueryOrderAndTrimming()
    {
        QFETCH(int, page);
        QFETCH(std::optional<QString>, sort);
        QFETCH(CatalogFilter, filter);
        QFETCH(QString, query);
        m_service->on("GET", QStringLiteral("/api/v1/movies"), FakeResponse::json(R"({"data":[]})"));
        await(m_repo->moviesPage(page, sort, filter));
        // Comparing the whole encoded text checks order and escaping together; looking up single
        // parameters would miss both.
        QCOMPARE(m_service->lastRequest().query.toString(QUrl::FullyEncoded), query);
    }

    void listingsReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        QTest::newRow("object with data") << QByteArray("{\"data\":[" + kMovie + "," + kSeries + "]}") << 2;
        QTest::newRow("bare list") << QByteArray("[" + kMovie + "]") << 1;
        QTest::newRow("data is an object") << QByteArray(R"({"data":{"id":1}})") << 0;
        // Of the four elements 7, "x", the movie and null, only the movie is an object, so the
        // count is 1.
        QTest::newRow("non-object elements skipped") << QByteArray("{\"data\":[7,\"x\"," + kMovie + ",null]}") << 1;
        QTest::newRow("no data") << QByteArray("{}") << 0;
    }
    void listingsReadLeniently()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        m_service->on("GET", QStringLiteral("/api/v1/series"), FakeResponse::json(answer));
        QCOMPARE(await(m_repo->seriesPage(1)).size(), count);
    }

    // Leniency ends at the element's kind: an object with a wrongly typed field is not skipped but
    // fails the whole page. The movie is data[0], so the text year of the second title is reported
    // at data[1].year.
    void aBadTitleFailsTheWholeListing()
    {
        m_service->on("GET", QStringLiteral("/api/v1/movies"),
                      FakeResponse::json("{\"data\":[" + kMovie + R"(,{"id":5,"year":"2020"}]})"));
        const auto failure = failureOf(m_repo->moviesPage(1));
        QVERIFY(isA<ParseError>(failure));
        QVERIFY2(parseMessage(failure).startsWith(QLatin1String("data[1].year")), qPrintable(parseMessage(failure)));
    }

    void genresFallBackToTheCache()
    {
        // This answer serves a single request; it fills the cache that the rest of the test falls
        // back on.
        m_service->once("GET", QStringLiteral("/api/v1/genres"),
                        FakeResponse::json(R"({"data":[{"id":1,"name":"Drama","slug":"drama"}]})"));
        QCOMPARE(await(m_repo->genres()).size(), 1);
        QVERIFY(QFile::exists(m_cache->folderPath() + QStringLiteral("/genres.json")));

        // The service fails: the cached answer stands in, and nothing is reported.
        m_service->on("GET", QStringLiteral("/api/v1/genres"), FakeResponse::json("{}", 500));
        const QList<Genre> cached = await(m_repo->genres());
        QCOMPARE(cached.size(), 1);
        QCOMPARE(cached.first().slug(), QStringLiteral("drama"));

        // An unreadable answer falls back too, and does not replace the good copy.
        m_service->on("GET", QStringLiteral("/api/v1/genres"), FakeResponse::json(R"({"data":{"x":1}})"));
        QCOMPARE(await(m_repo->genres()).size(), 1);
        // The second call proves that the first left the file alone: had the unreadable answer
        // been stored, there would be nothing good to fall back on now.
        QCOMPARE(await(m_repo->genres()).size(), 1);
    }

    // The folder starts empty, so there is no copy to stand in and the failure reaches the caller,
    // carrying the "message" from the answer's body.
    void categoriesWithoutCacheRaiseTheFailure()
    {
        m_service->on("GET", QStringLiteral("/api/v1/categories"), FakeResponse::json(R"({"message":"down"})", 503));
        const auto failure = failureOf(m_repo->categories());
        QVERIFY(isA<ApiError>(failure));
        QCOMPARE(apiErrorMessage(failure), QStringLiteral("down"));
        // A strict list rejects non-object elements.
        m_service->on("GET", QStringLiteral("/api/v1/categories"), FakeResponse::json(R"({"data":[1]})"));
        QVERIFY(isA<ParseError>(failureOf(m_repo->categories())));
    }

    void homeIsCachedBeforeItIsRead()
    {
        // Nothing has been stored yet, so the result is empty rather than a failure.
        QVERIFY(!await(m_repo->cachedHome()));
        m_service->on("GET", QStringLiteral("/api/v1/home"),
                      FakeResponse::json("{\"featured\":" + kMovie + R"(,"rails":[{"key":"top_rated","items":[)" + kSeries + "]}]}"));
        const HomeFeed feed = await(m_repo->home());
        QVERIFY(feed.featured());
        QCOMPARE(feed.rails().size(), 1);
        const std::optional<HomeFeed> cached = await(m_repo->cachedHome());
        QVERIFY(cached);
        QCOMPARE(cached->rails().first().items().first().slug(), QStringLiteral("two"));

        // An answer that does not read fails, and the good copy stays for the next start.
        m_service->on("GET", QStringLiteral("/api/v1/home"), FakeResponse::json(R"({"featured":{"id":1,"year":"2020"}})"));
        QVERIFY(isA<ParseError>(failureOf(m_repo->home())));
        // A stored copy that does not read yields nothing, so getting a feed here shows that the
        // bad answer did not overwrite the earlier one.
        QVERIFY(await(m_repo->cachedHome()));

        // A cached copy that no longer reads (say, written by an older client) yields nothing, never a failure.
        await(m_cache->write(QStringLiteral("home"), json::parse(R"({"rails":[{"items":[{"id":"x"}]}]})").as_object()));
        QVERIFY(!await(m_repo->cachedHome()));

        // A "featured" that is not an object counts as absent and missing rails as none, whereas
        // the featured object with a text year above failed the load.
        m_service->on("GET", QStringLiteral("/api/v1/home"), FakeResponse::json(R"({"featured":[1]})"));
        const HomeFeed bare = await(m_repo->home());
        QVERIFY(!bare.featured());
        QVERIFY(bare.rails().isEmpty());
    }

    void titlesRelatedAndActors()
    {
        m_service->on("GET", QStringLiteral("/api/v1/movies/one"), FakeResponse::json("{\"data\":" + kMovie + "}"));
        const MediaItem movie = await(m_repo->movie(QStringLiteral("one")));
        QCOMPARE(movie.id(), 1);

        m_service->on("GET", QStringLiteral("/api/v1/series/two"), FakeResponse::json(R"({"title":"no data"})"));
        QVERIFY(isA<ParseError>(failureOf(m_repo->series(QStringLiteral("two")))));

        m_service->on("GET", QStringLiteral("/api/v1/series/two"), FakeResponse::json("{\"data\":" + kSeries + "}"));
        const MediaItem series = await(m_repo->series(QStringLiteral("two")));
        // Catches the related listings, which have no route of their own. The item decides the
        // path: the series asks under /series/two, the movie under /movies/one.
        m_service->onPrefix("GET", QStringLiteral("/api/v1/"), FakeResponse::json(R"({"data":[]})"));
        await(m_repo->related(series));
        QCOMPARE(path(), QStringLiteral("/api/v1/series/two/related"));
        await(m_repo->related(movie));
        QCOMPARE(path(), QStringLiteral("/api/v1/movies/one/related"));

        // The stray 3 among the titles is skipped, leaving one, but an "actor" that is not an
        // object fails the call, as the next answer shows.
        m_service->on("GET", QStringLiteral("/api/v1/actors/42"),
                      FakeResponse::json("{\"actor\":{\"id\":42,\"name\":\"A\"},\"titles\":[" + kMovie + ",3]}"));
        const ActorDetail detail = await(m_repo->actor(42));
        QCOMPARE(detail.actor().name(), QStringLiteral("A"));
        QCOMPARE(detail.titles().size(), 1);
        m_service->on("GET", QStringLiteral("/api/v1/actors/43"), FakeResponse::json(R"({"actor":"A"})"));
        QVERIFY(isA<ParseError>(failureOf(m_repo->actor(43))));
    }

    void genreAndCategoryListings()
    {
        // An object where the series list belongs reads as an empty list and leaves the movies
        // untouched. The pair holds movies first, series second.
        m_service->on("GET", QStringLiteral("/api/v1/genres/drama"),
                      FakeResponse::json("{\"movies\":[" + kMovie + "],\"series\":{}}"));
        const MoviesAndSeries both = await(m_repo->byGenre(QStringLiteral("drama")));
        QCOMPARE(both.first.size(), 1);
        QCOMPARE(both.second.size(), 0);
    }

    // Slugs from the service stay one path segment, whatever they contain.
    void slugsAreOnePathSegment_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("sent");
        QTest::newRow("ordinary") << "the-matrix_1999" << "/api/v1/categories/the-matrix_1999";
        // Left as they are, "/" would add a segment, "?" would start a query and "#" a fragment,
        // which is not sent at all.
        QTest::newRow("slash and query") << "a/b?c=d#e" << "/api/v1/categories/a%2Fb%3Fc%3Dd%23e";
        QTest::newRow("space") << "x y" << "/api/v1/categories/x%20y";
        QTest::newRow("dots inside") << "a..b" << "/api/v1/categories/a..b";
    }
    void slugsAreOnePathSegment()
    {
        QFETCH(QString, slug);
        QFETCH(QString, sent);
        // Any path gets an answer, so a wrongly encoded slug shows up in the comparison and not as
        // a failed request.
        m_service->onPrefix("GET", QStringLiteral("/api/v1/"), FakeResponse::json("{}"));
        await(m_repo->byCategory(slug));
        QCOMPARE(path(), sent);
    }

    // Dots need no escaping in a URL, so encoding cannot defuse a slug that is exactly "." or
    // "..": it would be resolved as a path step and lead to another endpoint. Such slugs raise an
    // ApiError instead.
    void pathStepsAreRefusedWithoutARequest()
    {
        m_service->onPrefix("GET", QStringLiteral("/api/v1/"), FakeResponse::json("{}"));
        for (const QString &step : {QStringLiteral("."), QStringLiteral("..")}) {
            QVERIFY(isA<ApiError>(failureOf(m_repo->movie(step))));
            QVERIFY(isA<ApiError>(failureOf(m_repo->byGenre(step))));
        }
        // The route above would have answered any request, so a count of zero shows the refusal
        // happens before sending.
        QCOMPARE(m_service->requestCount(), 0);
    }
};

// Runs the tests on a QCoreApplication, without a display. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CatalogRepositoryTest)
#include "catalog_repository_test.moc"
