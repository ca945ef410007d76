// The search tab's criteria against a loopback service: one request per pause in typing, the filters in the
// query, both listings for a search of everything, and an older answer never replacing a newer one.
#include "core/api_client.h"
#include "core/json_cache.h"
#include "models/category_model.h"
#include "models/genre.h"
#include "screens/search/search_screen_state.h"
#include "await.h"
#include "fake_service.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

QByteArray titles(const char *type, int first, int count)
{
    QByteArray body = "{\"data\":[";
    for (int i = 0; i < count; ++i)
        body += (i ? "," : "") + QStringLiteral("{\"id\":%1,\"type\":\"%2\",\"title\":\"T%1\"}").arg(first + i).arg(type).toUtf8();
    return body + "]}";
}

QStringList queryKeys(const FakeRequest &r)
{
    QStringList keys;
    for (const auto &item : r.query.queryItems())
        keys << item.first;
    return keys;
}

} // namespace

class SearchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    static QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }

    QList<FakeRequest> requestsTo(const QString &path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &r : m_service->requests())
            if (r.path == path)
                found << r;
        return found;
    }

private slots:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_service->on("GET", api("/movies"), FakeResponse::json(titles("movie", 1, 10)));
        m_service->on("GET", api("/series"), FakeResponse::json(titles("series", 100, 15)));
    }

    // Typing fast is one request per listing once typing pauses, with the text trimmed; spaces alone search nothing.
    void typingSearchesOncePerPause()
    {
        SearchScreenState state;
        for (const char *text : {"a", "ab", " ab "})
            state.setText(QString::fromLatin1(text));
        QTest::qWait(200);
        QCOMPARE(m_service->requestCount(), 0);
        QTRY_COMPARE(m_service->requestCount(), 2);
        QTest::qWait(400);
        QCOMPARE(m_service->requestCount(), 2);
        for (const QString &path : {api("/movies"), api("/series")}) {
            const QList<FakeRequest> asked = requestsTo(path);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("q")), QStringLiteral("ab"));
        }
        // Scope "all": the movies, then the series, in one page of 25.
        QTRY_COMPARE(state.items().size(), 25);
        QCOMPARE(state.items().first().title(), QStringLiteral("T1"));
        QCOMPARE(state.items().last().title(), QStringLiteral("T114"));
        QVERIFY(state.hasMore());

        state.setText(QStringLiteral("   "));
        QTest::qWait(500);
        QVERIFY(!state.hasCriteria());
        QCOMPARE(m_service->requestCount(), 2);
    }

    // An answer for an older query that arrives last does not replace the newer one's results.
    void olderAnswerArrivingLastIsDropped()
    {
        m_service->clearRoutes();
        m_service->on("GET", api("/movies"), [](const FakeRequest &r) {
            const QString q = r.query.queryItemValue(QStringLiteral("q"));
            const bool older = q == QLatin1String("old");
            return FakeResponse::json(titles("movie", older ? 500 : 1, 3)).withDelay(older ? 700 : 0);
        });
        SearchScreenState state;
        state.setScope(SearchScreenState::movie);
        QTRY_COMPARE(state.items().size(), 3);   // the scope alone is a criterion
        state.setText(QStringLiteral("old"));
        QTRY_COMPARE(m_service->requestCount(), 2);
        state.setText(QStringLiteral("new"));
        QTRY_COMPARE(m_service->requestCount(), 3);
        QTest::qWait(1000);
        QCOMPARE(state.query(), QStringLiteral("new"));
        QCOMPARE(state.items().size(), 3);
        QCOMPARE(state.items().first().title(), QStringLiteral("T1"));
    }

    // Every filter reaches the query in the repository's key order; the years only when narrowed.
    void filtersReachTheQuery()
    {
        SearchScreenState state;
        const int lastYear = QDate::currentDate().year() - 1;
        const Genre drama = Genre::fromJson(boost::json::parse("{\"id\":1,\"name\":\"Drama\",\"slug\":\"drama\"}").as_object());
        state.apply(SearchScreenState::series, QStringLiteral("rating"), QVariant::fromValue(drama), {},
                    SearchScreenState::kFirstYear, lastYear);
        QVERIFY(state.anyFilter());
        QCOMPARE(state.signature(), QStringLiteral("|2|rating|drama|null|1950|%1").arg(lastYear));
        QTRY_COMPARE(requestsTo(api("/series")).size(), 1);
        QCOMPARE(requestsTo(api("/movies")).size(), 0);
        const FakeRequest asked = requestsTo(api("/series")).first();
        QCOMPARE(queryKeys(asked),
                 (QStringList{"sort", "genre", "year_min", "year_max", "page", "per_page"}));
        QCOMPARE(asked.query.queryItemValue(QStringLiteral("year_max")), QString::number(lastYear));

        // Back to the full range: no year keys, no year in the signature.
        state.clearYears();
        QVERIFY(!state.yearActive());
        QTRY_COMPARE(requestsTo(api("/series")).size(), 2);
        QVERIFY(!requestsTo(api("/series")).last().query.hasQueryItem(QStringLiteral("year_min")));
        // "Any" genre drops the key.
        state.setGenre({});
        QTRY_COMPARE(requestsTo(api("/series")).size(), 3);
        QVERIFY(!requestsTo(api("/series")).last().query.hasQueryItem(QStringLiteral("genre")));
    }

    // Everything searched: pages go on while movies and series together fill one; one failing listing fails the
    // whole page, and a retry asks that page again; a query nothing matches ends empty without an error.
    void bothListingsPageToTheEndThroughAFailure()
    {
        m_service->clearRoutes();
        int seriesPageTwo = 0;
        const auto listing = [&seriesPageTwo](const char *type, int first) {
            return [&seriesPageTwo, type, first](const FakeRequest &r) {
                const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
                if (r.query.queryItemValue(QStringLiteral("q")) == QLatin1String("nothing"))
                    return FakeResponse::json("{\"data\":[]}");
                if (QLatin1String(type) == QLatin1String("series") && page == 2 && seriesPageTwo++ == 0)
                    return FakeResponse::json("{}", 500);
                // 12 + 12 on the first two pages, then 5 + 0.
                const int count = page <= 2 ? 12 : (QLatin1String(type) == QLatin1String("movie") && page == 3 ? 5 : 0);
                return FakeResponse::json(titles(type, first + (page - 1) * 12, count));
            };
        };
        m_service->on("GET", api("/movies"), listing("movie", 1));
        m_service->on("GET", api("/series"), listing("series", 1000));

        SearchScreenState state;
        state.setText(QStringLiteral("sea"));
        state.applyNow();
        QTRY_COMPARE(state.items().size(), 24);
        QVERIFY(state.hasMore());
        state.loadMore();
        QTRY_VERIFY(state.error());
        QCOMPARE(state.items().size(), 24);   // the movies of the failed page are not shown alone
        QVERIFY(state.hasMore());
        state.loadMore();
        QTRY_COMPARE(state.items().size(), 48);
        QCOMPARE(state.nextPage(), 3);
        state.loadMore();
        QTRY_COMPARE(state.items().size(), 53);
        QVERIFY(!state.hasMore());
        QVERIFY(!state.error());
        state.loadMore();
        QTest::qWait(200);
        QCOMPARE(requestsTo(api("/movies")).size(), 4);

        state.setText(QStringLiteral("nothing"));
        state.applyNow();
        QTRY_VERIFY(!state.loading() && !state.hasMore());
        QCOMPARE(state.items().size(), 0);
        QVERIFY(!state.error());
    }

    // The sheet offers genres and categories only when both lists arrived; a failure of either leaves both out.
    void sheetOptions_data()
    {
        QTest::addColumn<int>("genresStatus");
        QTest::addColumn<int>("categoriesStatus");
        QTest::addColumn<int>("offered");
        QTest::newRow("both arrive") << 200 << 200 << 2;
        QTest::newRow("genres fail") << 500 << 200 << 0;
        QTest::newRow("categories fail") << 200 << 503 << 0;
    }

    void sheetOptions()
    {
        QFETCH(int, genresStatus);
        QFETCH(int, categoriesStatus);
        QFETCH(int, offered);
        // Nothing cached from an earlier row to fall back on.
        lumora::test::await(JsonCache::instance().clear());
        m_service->on("GET", api("/genres"),
                      FakeResponse::json("{\"data\":[{\"id\":1,\"name\":\"Drama\",\"slug\":\"drama\"},"
                                         "{\"id\":2,\"name\":\"درام\",\"slug\":\"dram\"}]}",
                                         genresStatus));
        m_service->on("GET", api("/categories"),
                      FakeResponse::json("{\"data\":[{\"id\":3,\"name\":\"Iranian\",\"slug\":\"ir\"},"
                                         "{\"id\":4,\"name\":\"Kids\",\"slug\":\"kids\"}]}",
                                         categoriesStatus));
        SearchScreenState state;
        QSignalSpy arrived(&state, &SearchScreenState::optionsChanged);
        state.loadOptions();
        QTRY_COMPARE(requestsTo(api("/categories")).size() + requestsTo(api("/genres")).size(), 2);
        if (offered) {
            QTRY_COMPARE(arrived.size(), 1);
            QCOMPARE(state.property("genres").toList().size(), offered);
            QCOMPARE(state.property("genres").toList().at(1).value<Genre>().name(), QString::fromUtf8("درام"));
            QCOMPARE(state.property("categories").toList().at(0).value<CategoryModel>().slug(), QStringLiteral("ir"));
        } else {
            lumora::test::await(state.optionsStatus()->settled());
            QVERIFY(state.optionsStatus()->failed());
            QCOMPARE(arrived.size(), 0);
            QVERIFY(state.property("genres").toList().isEmpty());
            QVERIFY(state.property("categories").toList().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(SearchTest)
#include "search_test.moc"
