// The home feed holder: cache first, then the network, and what a failure does in each state.
#include "core/api_client.h"
#include "core/json_cache.h"
#include "core/localization.h"
#include "models/json_reader.h"
#include "providers/home_provider.h"
#include "services/catalog_repository.h"
#include "await.h"
#include "fake_service.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

// The portal test keeps whole FakeResponse values in a data table column, and QTest passes such
// values through Qt's meta-type system. The macro has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// The two feeds differ in what the tests can count: this one has a featured title and one rail,
// kOtherFeed has no featured title and two rails. Checking featured() and rails().size() therefore
// tells which answer a provider holds.
const QByteArray kFeed = R"({"featured":{"id":1,"title":"F"},"rails":[{"key":"top_rated","items":[{"id":2}]}]})";
const QByteArray kOtherFeed = R"({"rails":[{"key":"x","title":"X","items":[{"id":3}]},{"key":"y","items":[]}]})";

} // namespace

// Each test sets the answer of the home route on a local service, builds a HomeProvider over the
// shared repository and compares state, feed and request count. Real HTTP and a real cache folder
// are used, so a feed left by one provider can be picked up by the next one built in the same
// test.
class HomeProviderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<JsonCache> m_cache;
    std::unique_ptr<CatalogRepository> m_repo;

    // A 503 is still an answer, so this stands for a failing server and not for a lost connection.
    // Setting the route again replaces the answer, which lets a test switch between failing and
    // serving midway.
    void serviceDown() { m_service->on("GET", QStringLiteral("/api/v1/home"), FakeResponse::json("{}", 503)); }
    void serviceServes(const QByteArray &feed) { m_service->on("GET", QStringLiteral("/api/v1/home"), FakeResponse::json(feed)); }

private slots:
    // QTest::ignoreMessage fails a test whose expected message never arrives, so without this rule
    // the tests that announce a "HomeProvider error: " line would fail even when the provider
    // behaves.
    void initTestCase()
    {
        // The failure text goes to the home area's debug log, quiet unless turned on.
        QLoggingCategory::setFilterRules(QStringLiteral("lumora.home.debug=true"));
    }

    // QTest runs this before each test function and before each data row, so every row starts with
    // an empty cache folder and a request count of zero.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_cache = std::make_unique<JsonCache>(m_dir->path());
        // ApiClient is one instance for the whole process, so it has to be pointed at the new
        // service each time, once that service exists to give its address.
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_repo = std::make_unique<CatalogRepository>(ApiClient::instance(), *m_cache);
    }

    void nothingCachedAndNoNetworkShowsTheErrorThenRetries()
    {
        serviceDown();
        HomeProvider home(*m_repo);
        QCOMPARE(home.loadState(), LoadState::idle);
        QList<LoadState> seen;
        // One entry is added per signal, so the comparisons below check the number of signals as
        // well as the states: a repeated changed() in the same state would fail them.
        connect(&home, &HomeProvider::changed, this, [&] { seen << home.loadState(); });
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^HomeProvider error: ")));
        await(home.load());
        QCOMPARE(seen, (QList<LoadState>{LoadState::loading, LoadState::error}));
        // The service answered 503: a server problem, not an unreachable one.
        QCOMPARE(home.errorText(), QStringLiteral("Server error (503). Please try again."));
        QVERIFY(!home.feed());

        // Retry passes through loading again and then shows the feed.
        serviceServes(kFeed);
        seen.clear();
        await(home.load(true));
        QCOMPARE(seen, (QList<LoadState>{LoadState::loading, LoadState::ready}));
        QVERIFY(home.errorText().isEmpty());
        QCOMPARE(home.feed()->rails().size(), 1);
    }

    // The service comes back: the first request that gets through brings the failed feed with it.
    void aFailedFeedLoadsOnceTheServiceAnswers()
    {
        serviceDown();
        HomeProvider home(*m_repo);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^HomeProvider error: ")));
        await(home.load());
        QCOMPARE(home.loadState(), LoadState::error);
        serviceServes(kFeed);
        m_service->on("GET", QStringLiteral("/api/v1/genres"), FakeResponse::json("{\"data\":[]}"));
        // Nobody calls load() again here. An unrelated request that succeeds through the same
        // ApiClient is the trigger, and since the reload has no task to await, the state is
        // polled.
        await(ApiClient::instance().getJson(QStringLiteral("/genres")));
        QTRY_COMPARE(home.loadState(), LoadState::ready);
        QCOMPARE(home.feed()->rails().size(), 1);
    }

    void cachedFeedShowsWithoutAnError()
    {
        serviceServes(kFeed);
        await(m_repo->home()); // leaves the answer in the cache
        serviceDown();
        // The feed was fetched through the repository, so this provider starts with none of its
        // own and, with the service failing, can only get one from the cache.
        HomeProvider home(*m_repo);
        QList<LoadState> seen;
        connect(&home, &HomeProvider::changed, this, [&] { seen << home.loadState(); });
        await(home.load());
        QVERIFY(!seen.contains(LoadState::loading));
        QCOMPARE(home.loadState(), LoadState::ready);
        QVERIFY(home.errorText().isEmpty());
        QVERIFY(home.feed()->featured());
    }

    void failedRefreshKeepsTheFeed()
    {
        serviceServes(kFeed);
        HomeProvider home(*m_repo);
        await(home.load());
        QCOMPARE(home.loadState(), LoadState::ready);
        const int requests = m_service->requestCount();

        // Without force, a held feed is enough.
        await(home.load());
        QCOMPARE(m_service->requestCount(), requests);

        // The feed stays on screen while the refresh runs, and says so.
        QList<bool> refreshing;
        connect(&home, &HomeProvider::changed, this, [&] { refreshing << home.refreshing(); });
        serviceDown();
        await(home.load(true));
        // Exactly two signals: one when the refresh starts and one when it ends. The failure shows
        // up neither in the state nor in the error text, because a feed is still held.
        QCOMPARE(refreshing, (QList<bool>{true, false}));
        QCOMPARE(home.loadState(), LoadState::ready);
        QVERIFY(home.feed()->featured());
        QVERIFY(home.errorText().isEmpty());

        serviceServes(kOtherFeed);
        await(home.load(true));
        // A successful refresh replaces the feed as a whole: the featured title of the old one is
        // gone, not merged into the new one.
        QVERIFY(!home.feed()->featured());
        QCOMPARE(home.feed()->rails().size(), 2);
    }

    // A network's sign-in portal answers 200 with its own page: that is no feed, with or without an offline copy.
    void aWebPageInPlaceOfTheFeedIsAFailure_data()
    {
        QTest::addColumn<FakeResponse>("page");
        const QString html = QStringLiteral("<!doctype html><html><body>Sign in to the Wi-Fi</body></html>");
        QTest::newRow("html") << FakeResponse::text(html).withHeader("Content-Type", "text/html; charset=utf-8");
        // Leading white space before the markup, so the page does not begin with its first tag.
        QTest::newRow("html as plain text") << FakeResponse::text(QStringLiteral("\n  ") + html);
        FakeResponse untyped = FakeResponse::empty();
        untyped.body = html.toUtf8();
        QTest::newRow("html without a type") << untyped;
    }
    void aWebPageInPlaceOfTheFeedIsAFailure()
    {
        QFETCH(FakeResponse, page);
        m_service->on("GET", QStringLiteral("/api/v1/home"), page);
        {
            // The block ends this provider before the service recovers. One left in the error
            // state would load again on the next successful answer and upset the request count
            // taken below.
            HomeProvider home(*m_repo);
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^HomeProvider error: ")));
            await(home.load());
            QCOMPARE(home.loadState(), LoadState::error);
            QVERIFY(!home.feed());
            QCOMPARE(home.errorText(), Localization::translate(QStringLiteral("common.cannot_reach_server")));
        }

        serviceServes(kFeed);
        await(m_repo->home());
        QFile stored(m_dir->filePath(QStringLiteral("api_cache/") + JsonCache::fileNameFor(QStringLiteral("home"))));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray before = stored.readAll();
        stored.close();
        QVERIFY(before.contains("top_rated"));

        m_service->on("GET", QStringLiteral("/api/v1/home"), page);
        HomeProvider home(*m_repo);
        const int requests = m_service->requestCount();
        await(home.load());
        // The extra request shows that the page really was fetched, so the ready state below is
        // not just the cache sparing a request.
        QCOMPARE(m_service->requestCount(), requests + 1);
        // The offline copy stays on screen and on disk.
        QCOMPARE(home.loadState(), LoadState::ready);
        QVERIFY(home.feed()->featured());
        QCOMPARE(home.feed()->rails().size(), 1);
        QCOMPARE(home.feed()->rails().first().key(), QStringLiteral("top_rated"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
    }

    // A title of megabytes is cut as it is read, from the service and again from the offline copy on a later start;
    // an answer past the size limit is refused without touching the copy.
    void oversizedAnswersStayBounded()
    {
        // Three megabytes in each of two fields: the body of about six is still accepted, and only
        // the texts are cut, each to its own limit.
        const QByteArray huge(3 * 1024 * 1024, 'x');
        serviceServes(R"({"featured":{"id":1,"title":")" + huge + R"(","overview":")" + huge + R"("},"rails":[]})");
        {
            HomeProvider home(*m_repo);
            await(home.load());
            QCOMPARE(home.loadState(), LoadState::ready);
            QCOMPARE(home.feed()->featured()->title().size(), kMaxShortText);
            QCOMPARE(home.feed()->featured()->overview()->size(), kMaxLongText);
        }

        serviceDown();
        {
            HomeProvider home(*m_repo);
            await(home.load());
            QCOMPARE(home.loadState(), LoadState::ready);
            QCOMPARE(home.feed()->featured()->title().size(), kMaxShortText);
        }

        serviceServes(kFeed);
        await(m_repo->home());
        // The text alone is as long as the largest allowed body, so the JSON around it takes the
        // answer past the limit. The small feed stored just before is what must still show, hence
        // the title "F".
        const QByteArray tooLarge(ApiClient::kMaxBodyBytes, 'x');
        serviceServes(R"({"featured":{"id":1,"title":")" + tooLarge + R"("},"rails":[]})");
        HomeProvider home(*m_repo);
        await(home.load());
        QCOMPARE(home.loadState(), LoadState::ready);
        QCOMPARE(home.feed()->featured()->title(), QStringLiteral("F"));
        QCOMPARE(home.feed()->rails().first().key(), QStringLiteral("top_rated"));
    }

    void loadingBlocksASecondLoad()
    {
        // The delay keeps the first load in flight long enough for the second to meet it.
        m_service->on("GET", QStringLiteral("/api/v1/home"), FakeResponse::json(kFeed).withDelay(150));
        HomeProvider home(*m_repo);
        auto first = home.load();
        QTRY_COMPARE(home.loadState(), LoadState::loading);
        // Even a forced load returns without a request while the first feed is still loading.
        await(home.load(true));
        await(std::move(first));
        QCOMPARE(m_service->requestCount(), 1);
    }

    void overlappingRefreshesKeepTheNewestAnswer()
    {
        serviceServes(kFeed);
        HomeProvider home(*m_repo);
        await(home.load());
        // The first refresh is answered last, with the older feed.
        m_service->once("GET", QStringLiteral("/api/v1/home"), FakeResponse::json(kFeed).withDelay(400));
        // One-time answers are used in the order they were added, so the first refresh gets the
        // slow old feed and the second gets this one at once.
        m_service->once("GET", QStringLiteral("/api/v1/home"), FakeResponse::json(kOtherFeed));
        const int before = m_service->requestCount();
        auto older = home.load(true);
        // The second refresh may start only when the first request has reached the service;
        // otherwise the two could swap answers. Unlike a first load, a refresh with a feed in hand
        // does not block another.
        QVERIFY(m_service->waitForRequests(before + 1));
        await(home.load(true));
        QCOMPARE(home.feed()->rails().size(), 2);
        // The old feed, with its one rail, arrives only now. Both requests went out, yet the two
        // rails of the newer answer must remain, which is why the same check is repeated.
        await(std::move(older));
        QCOMPARE(m_service->requestCount(), before + 2);
        QVERIFY(!home.feed()->featured());
        QCOMPARE(home.feed()->rails().size(), 2);
    }

    // For a known key the provider's own title wins over the one the service sent; an unknown key
    // such as staff_picks keeps the service's title and gets an empty sort. new_movies is known
    // but has an empty sort too.
    void railRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sort");
        QTest::newRow("recent_updates") << "recent_updates" << "home.recent_updates" << "updated";
        QTest::newRow("trending_movies") << "trending_movies" << "home.trending_movies" << "rating";
        QTest::newRow("trending_series") << "trending_series" << "home.trending_series" << "rating";
        QTest::newRow("new_movies") << "new_movies" << "home.new_releases" << "";
        QTest::newRow("top_rated") << "top_rated" << "home.top_rated" << "rating";
        QTest::newRow("popular_series") << "popular_series" << "home.popular_series" << "rating";
        QTest::newRow("unknown") << "staff_picks" << "From the service" << "";
    }
    void railRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QString, sort);
        // Every row sends the same service title. With key "top_rated" the rail still has to come
        // out as "home.top_rated", sorted by "rating".
        const auto json = boost::json::parse(QStringLiteral(R"({"key":"%1","title":"From the service"})").arg(key).toStdString());
        QCOMPARE(HomeProvider::railTitle(ContentRail::fromJson(json.as_object())), title);
        QCOMPARE(HomeProvider::railSort(key), sort);
    }
};

// Runs on a QCoreApplication, which supplies the event loop the network calls need without
// requiring a display.
QTEST_GUILESS_MAIN(HomeProviderTest)
#include "home_provider_test.moc"
