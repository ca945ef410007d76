// Browsing without typing, against a loopback service: the genres and categories holder, a genre's or category's
// titles, and a home rail's whole listing in its order.
#include "core/api_client.h"
#include "core/json_cache.h"
#include "providers/browse_provider.h"
#include "screens/browse/browse_results_state.h"
#include "screens/browse/catalog_grid_state.h"
#include "services/catalog_repository.h"
#include "await.h"
#include "fake_service.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

const QByteArray kGenres = "{\"data\":[{\"id\":1,\"name\":\"Drama\",\"slug\":\"drama\",\"color\":\"#123456\"},"
                           "{\"id\":2,\"name\":\"Comedy\",\"slug\":\"comedy\"}]}";
const QByteArray kCategories = "{\"data\":[{\"id\":1,\"name\":\"Iranian\",\"slug\":\"iranian\"}]}";

} // namespace

class BrowseTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    static QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }

private slots:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
    }

    // Loaded once; an unforced load afterwards asks nothing; a failed forced load keeps the lists it had.
    void providerLoadsOnceAndKeepsItsListsOnFailure()
    {
        m_service->on("GET", api("/genres"), FakeResponse::json(kGenres));
        m_service->on("GET", api("/categories"), FakeResponse::json(kCategories));
        BrowseProvider provider(CatalogRepository::instance());
        PageLoad *status = provider.status();
        provider.load();
        QVERIFY(status->loading());
        QTRY_VERIFY(status->loaded());
        QVERIFY(!status->failed());
        QCOMPARE(provider.genres().size(), 2);
        QCOMPARE(provider.categories().size(), 1);
        const int asked = m_service->requestCount();

        await(provider.load());
        QCOMPARE(m_service->requestCount(), asked);

        // Nothing to fall back on this time: the failure is told with the lists still shown under it.
        await(JsonCache::instance().clear());
        m_service->clearRoutes();
        m_service->on("GET", api("/genres"), FakeResponse::json("{}", 500));
        m_service->on("GET", api("/categories"), FakeResponse::json(kCategories));
        await(provider.load(true));
        QVERIFY(status->failed());
        QVERIFY(status->loaded());
        QCOMPARE(status->errorText(), QStringLiteral("Server error (500). Please try again."));
        QCOMPARE(provider.genres().size(), 2);
    }

    // A first load that failed says so, with nothing under it; an unforced load after it asks again.
    void failedFirstLoadIsNotEmpty()
    {
        await(JsonCache::instance().clear());
        m_service->on("GET", api("/genres"), FakeResponse::json("{}", 503));
        m_service->on("GET", api("/categories"), FakeResponse::json(kCategories));
        BrowseProvider provider(CatalogRepository::instance());
        await(provider.load());
        QVERIFY(provider.status()->failed());
        QVERIFY(!provider.status()->loaded());
        m_service->on("GET", api("/genres"), FakeResponse::json(kGenres));
        await(provider.load());
        QVERIFY(provider.status()->loaded());
        QVERIFY(!provider.status()->failed());
        QCOMPARE(provider.genres().size(), 2);
    }

    // While one load runs, another does nothing.
    void oneLoadAtATime()
    {
        m_service->on("GET", api("/genres"), FakeResponse::json(kGenres).withDelay(200));
        m_service->on("GET", api("/categories"), FakeResponse::json(kCategories));
        BrowseProvider provider(CatalogRepository::instance());
        provider.load(true);
        await(provider.load(true));
        QVERIFY(provider.status()->loaded());
        int genreRequests = 0;
        for (const FakeRequest &r : m_service->requests())
            genreRequests += r.path == api("/genres") ? 1 : 0;
        QCOMPARE(genreRequests, 1);
    }

    // A genre answered with movies only shows an empty series list; a failure can be retried.
    void resultsSplitIntoMoviesAndSeries()
    {
        m_service->once("GET", api("/genres/drama"), FakeResponse::json("{}", 500));
        BrowseResultsState state;
        state.show(QStringLiteral("genre"), QStringLiteral("drama"));
        QVERIFY(state.loading());
        QTRY_VERIFY(state.failed());
        QVERIFY(!state.errorText().isEmpty());

        m_service->on("GET", api("/genres/drama"),
                      FakeResponse::json("{\"movies\":[{\"id\":1,\"type\":\"movie\",\"title\":\"A\"}]}"));
        state.retry();
        QVERIFY(state.loading());
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.failed());
        QCOMPARE(state.movies().size(), 1);
        QVERIFY(state.seriesList().isEmpty());
        QCOMPARE(m_service->lastRequest().path, api("/genres/drama"));
    }

    // A page closed while its listing is on the way touches nothing.
    void closedResultsPage()
    {
        m_service->on("GET", api("/categories/iranian"), FakeResponse::json("{\"movies\":[],\"series\":[]}").withDelay(150));
        auto *state = new BrowseResultsState;
        state->show(QStringLiteral("category"), QStringLiteral("iranian"));
        QVERIFY(m_service->waitForRequests(1));
        delete state;
        // The listing reaches a client whose page is gone (a use after free shows under memcheck).
        QVERIFY(m_service->waitForAnswers(1));
        FakeService::settle();
        QCOMPARE(m_service->requestCount(), 1);
    }

    // A rail's see-all asks in the rail's order; a rail without one sends no "sort" at all.
    void seeAllKeepsTheRailsOrder_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::newRow("rating") << "rating";
        QTest::newRow("updated") << "updated";
        QTest::newRow("no order") << "";
    }
    void seeAllKeepsTheRailsOrder()
    {
        QFETCH(QString, sort);
        m_service->on("GET", api("/series"), FakeResponse::json("{\"data\":[]}"));
        CatalogGridState grid;
        grid.showCatalog(QStringLiteral("series"), sort);
        QVERIFY(m_service->waitForRequests(1));
        const FakeRequest request = m_service->lastRequest();
        QCOMPARE(request.query.hasQueryItem(QStringLiteral("sort")), !sort.isEmpty());
        if (!sort.isEmpty())
            QCOMPARE(request.query.queryItemValue(QStringLiteral("sort")), sort);
        QCOMPARE(request.query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(BrowseTest)
#include "browse_test.moc"
