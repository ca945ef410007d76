// Page-after-page loading of a poster grid against a real listing endpoint.
#include "core/api_client.h"
#include "core/json_cache.h"
#include "services/catalog_repository.h"
#include "views/paginated_media_grid_state.h"
#include "fake_service.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lu;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

// Joins count objects with consecutive ids into one JSON listing: pageOf(2, 7) holds ids 7 and 8,
// and a count of 0 gives an empty "data" array.
QByteArray pageOf(int count, int firstId)
{
    QByteArray body = "{\"data\":[";
    for (int i = 0; i < count; ++i)
        body += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(firstId + i) + R"(,"title":"T"})";
    return body + "]}";
}

// The repository's page, noting when its answer has arrived (whoever still waits for it).
QCoro::Task<QList<MediaItem>> noted(CatalogRepository *repo, int page, int *arrived)
{
    QList<MediaItem> items = co_await repo->moviesPage(page);
    // Reached only when the repository returned a page; a failed fetch throws out of the co_await
    // and leaves the count as it was.
    ++*arrived;
    co_return items;
}

} // namespace

// A test fills m_pages, builds a grid, calls loadMore() and waits until loading has ended. The
// request travels through the grid's fetch callback, the repository and ApiClient to the fake
// service. Three counts tell the stages apart: m_fetches for callback calls, requests() for what
// reached the service, m_arrived for pages that came back.
class PaginatedGridTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    // Declared ahead of the cache that works in it, so the directory is removed after the cache
    // has been destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<JsonCache> m_cache;
    std::unique_ptr<CatalogRepository> m_repo;
    // Answers by page number; a missing page answers 500.
    QHash<int, FakeResponse> m_pages;

    int m_fetches = 0;
    int m_arrived = 0;

    // Every grid runs under the model tester, which fails the test on any broken model contract.
    std::unique_ptr<PaginatedMediaGridState> grid()
    {
        auto state = std::make_unique<PaginatedMediaGridState>();
        // The grid is also the tester's parent, so both end together.
        new QAbstractItemModelTester(state.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, state.get());
        CatalogRepository *repo = m_repo.get();
        int *fetches = &m_fetches;
        int *arrived = &m_arrived;
        // The callback is no coroutine itself: it passes its captures to noted() as arguments,
        // which are copied into that coroutine's frame. A page under way therefore survives the
        // callback being replaced or destroyed with its grid.
        state->setFetch([repo, fetches, arrived](int page) {
            ++*fetches;
            return noted(repo, page, arrived);
        });
        return state;
    }
    int requests() const { return m_service->requestCount(); }
    // True after success and failure alike, so tests check error() separately.
    static bool settled(const PaginatedMediaGridState &g) { return !g.loading(); }

private slots:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        m_cache = std::make_unique<JsonCache>(m_dir.path());
        // ApiClient is shared by the whole process and must be pointed at the new service's
        // address before each test.
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_repo = std::make_unique<CatalogRepository>(ApiClient::instance(), *m_cache);
        m_pages.clear();
        m_fetches = 0;
        m_arrived = 0;
        m_service->onRequest([](const FakeRequest &r) { return r.path == QLatin1String("/api/v1/movies"); },
                             [this](const FakeRequest &r) {
                                 const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
                                 // The map is read when a request comes in, so a test may add a
                                 // page between two attempts.
                                 return m_pages.value(page, FakeResponse::json(R"({"message":"down"})", 500));
                             });
    }

    void emptyFirstPageEndsPaging()
    {
        m_pages[1] = FakeResponse::json(pageOf(0, 1));
        auto g = grid();
        g->loadMore();
        QTRY_VERIFY(settled(*g));
        QCOMPARE(g->rowCount(), 0);
        QVERIFY(!g->hasMore());
        // Zero distance to the end would normally ask for a page; here paging is over and must
        // stay so.
        g->scrolled(0, 0);
        g->loadMore();
        QVERIFY(!g->loading());
        QCOMPARE(m_fetches, 1);
        QCOMPARE(requests(), 1);
    }

    void shortFirstPageEndsAtOnce()
    {
        // One item short of the 21 that count as a full page, hence no second request.
        m_pages[1] = FakeResponse::json(pageOf(20, 1));
        auto g = grid();
        g->loadMore();
        QTRY_VERIFY(settled(*g));
        QCOMPARE(g->rowCount(), 20);
        QVERIFY(!g->hasMore());
        QVERIFY(!g->error());
    }

    void fullPageAsksForTheNextNearTheEnd()
    {
        m_pages[1] = FakeResponse::json(pageOf(21, 1));
        m_pages[2] = FakeResponse::json(pageOf(0, 100));
        auto g = grid();
        g->loadMore();
        QTRY_VERIFY(settled(*g));
        QCOMPARE(g->rowCount(), 21);
        QVERIFY(g->hasMore());
        QCOMPARE(g->nextPage(), 2);

        // Far from the end: nothing; within 500 pixels of it: page 2.
        g->scrolled(100, 1000);
        QCOMPARE(requests(), 1);
        // 1000 - 500 leaves exactly 500 pixels, so the limit itself counts as near; at 100 there
        // were still 900.
        g->scrolled(500, 1000);
        QVERIFY(g->loading());
        // Overlapping triggers while a page is on its way do not ask again.
        g->scrolled(900, 1000);
        g->loadMore();
        QTRY_VERIFY(settled(*g));
        QCOMPARE(requests(), 2);
        QCOMPARE(m_service->lastRequest().query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(g->rowCount(), 21);
        QVERIFY(!g->hasMore());
    }

    void failingFirstPageOffersRetryOfPageOne()
    {
        // No page is registered yet, so the first attempt gets the 500 answer.
        auto g = grid();
        g->loadMore();
        QTRY_VERIFY(settled(*g));
        QVERIFY(g->error());
        QVERIFY(g->hasMore());
        QCOMPARE(g->rowCount(), 0);
        // Said in the one wording: the service's own message for its 500, not "cannot reach the server".
        QCOMPARE(g->errorText(), QStringLiteral("down"));

        m_pages[1] = FakeResponse::json(pageOf(3, 1));
        g->loadMore();
        QVERIFY(!g->error()); // cleared as soon as the retry starts
        QVERIFY(g->errorText().isEmpty());
        QTRY_VERIFY(settled(*g));
        // A failure does not advance the page number, so the retry asks for page 1 again.
        QCOMPARE(m_service->lastRequest().query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(g->rowCount(), 3);
    }

    void failingThirdPageKeepsWhatWasLoaded()
    {
        m_pages[1] = FakeResponse::json(pageOf(21, 1));
        m_pages[2] = FakeResponse::json(pageOf(21, 22));
        auto g = grid();
        // Two full pages load (ids 1 to 21, then 22 to 42); the third request finds no entry and
        // fails.
        for (int i = 0; i < 3; ++i) {
            g->loadMore();
            QTRY_VERIFY(settled(*g));
        }
        QCOMPARE(g->rowCount(), 42);
        QVERIFY(g->error());
        QVERIFY(g->hasMore());
        QCOMPARE(g->nextPage(), 3);
        QCOMPARE(g->items().last().id(), 42);
    }

    // A page that arrives after the grid is gone, or after it was given another listing, is dropped.
    void lateAnswersAreDropped()
    {
        m_pages[1] = FakeResponse::json(pageOf(21, 1)).withDelay(150);
        auto g = grid();
        g->loadMore();
        // The request must be under way before the grid goes, or no late answer would exist to
        // drop.
        QVERIFY(m_service->waitForRequests(1));
        g.reset();
        // Shows that the answer really came after the grid was destroyed.
        QTRY_COMPARE(m_arrived, 1);

        auto h = grid();
        h->loadMore();
        // Replacing the listing mid-load must clear the loading state and leave paging at page 1.
        h->setFetch([](int) -> QCoro::Task<QList<MediaItem>> { co_return QList<MediaItem>{}; });
        QTRY_COMPARE(m_arrived, 2);
        QCOMPARE(h->rowCount(), 0);
        QCOMPARE(h->nextPage(), 1);
        QVERIFY(!h->loading());
    }
};

QTEST_GUILESS_MAIN(PaginatedGridTest)
#include "paginated_grid_test.moc"
