// The live TV page's state against a loopback "/tv": what each answer shows, a retry after a failure, a retry that
// replaces a request still on its way, and a page closed while its request runs.
#include "core/api_client.h"
#include "screens/tv/tv_screen_state.h"
#include "services/tv_api.h"
#include "fake_service.h"

#include <QTest>

#include <memory>

using namespace lu;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

// Checks how the page turns an answer, a failure or a replaced request into channels, an error
// text and its loading flag. Before a test runs, init() starts a fresh loopback service and points
// the shared ApiClient at it, so a page must load only after that. page() wires a state to
// noted(), which counts successful answers in m_arrived even when the state has lost interest or
// is gone. Tests script the answers first, then call load() or retry(), and wait for loading to
// drop before they compare.
const QString kPath = QStringLiteral("/api/v1/tv");

// The name is pasted in without escaping, so it must not hold a quote or a backslash. The id also
// goes into the stream address: channel(5, "Five") gives ".../live/5/index.m3u8".
QByteArray channel(int id, const char *name)
{
    return QByteArray("{\"id\":") + QByteArray::number(id) + ",\"name\":\"" + name
           + "\",\"logo_url\":\"http://127.0.0.1:9/logo.png\",\"stream_url\":\"http://127.0.0.1:9/live/"
           + QByteArray::number(id) + "/index.m3u8\",\"category\":\"news\"}";
}

QStringList names(const TvScreenState &state)
{
    QStringList out;
    for (const TvChannel &c : state.channels())
        out << c.name();
    return out;
}

// The service's answer, noting when it has arrived (whoever still waits for it).
QCoro::Task<QList<TvChannel>> noted(int *arrived)
{
    // The api object lives in the coroutine's frame, so it survives the wait. If channels()
    // throws, the count below is skipped: m_arrived counts lists that were read, not failures.
    TvApi api;
    QList<TvChannel> channels = co_await api.channels();
    ++*arrived;
    co_return channels;
}

} // namespace

class TvTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    int m_arrived = 0;

    // The fetch must be set before load(). The lambda is no coroutine itself: it passes the
    // pointer on as a parameter, which is copied into noted()'s frame, so a request can finish
    // after the page and its lambda are destroyed. The pointer leads to the test object, which
    // outlives them.
    std::unique_ptr<TvScreenState> page()
    {
        auto state = std::make_unique<TvScreenState>();
        int *arrived = &m_arrived;
        state->setFetch([arrived] { return noted(arrived); });
        return state;
    }

private slots:
    // Qt Test calls this before each test function and each data row, so scripted answers, request
    // counts and m_arrived don't carry over from one row to the next.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_arrived = 0;
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("empty list") << QByteArray("{\"data\":[]}") << 200 << false << QStringList();
        QTest::newRow("no data") << QByteArray("{}") << 200 << false << QStringList();
        // Id 2 comes before id 1, so a state that sorted by id would fail this row.
        QTest::newRow("bare list, in service order")
            << QByteArray("[" + channel(2, "Two") + "," + channel(1, "One") + "]") << 200 << false
            << QStringList{"Two", "One"};
        QTest::newRow("a string among channels is left out")
            << QByteArray("{\"data\":[" + channel(1, "One") + ",\"noise\"," + channel(3, "Three") + "]}") << 200 << false << QStringList{"One", "Three"};
        QTest::newRow("data not a list") << QByteArray("{\"data\":{\"id\":1}}") << 200 << true << QStringList();
        // Unlike the stray string above, which is skipped, an object that can't be read as a
        // channel fails the whole list.
        QTest::newRow("channel without id") << QByteArray("{\"data\":[{\"name\":\"X\"}]}") << 200 << true
                                            << QStringList();
        QTest::newRow("name of the wrong type") << QByteArray("{\"data\":[{\"id\":1,\"name\":5}]}") << 200 << true
                                                << QStringList();
        QTest::newRow("server error") << QByteArray("{\"message\":\"Channels are resting.\"}") << 503 << true
                                      << QStringList();
    }
    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, failed);
        QFETCH(QStringList, names);
        m_service->on("GET", kPath, FakeResponse::json(body, status));
        auto state = page();
        state->load();
        // loading must be true as soon as load() returns. Otherwise the wait below would pass at
        // once and the comparisons would run before the answer.
        QVERIFY(state->loading());
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->failed(), failed);
        // The fetched column hides the helper of the same name, hence the "::".
        QCOMPARE(::names(*state), names);
        QCOMPARE(state->errorText().isEmpty(), !failed);
        QCOMPARE(m_service->lastRequest().method, QByteArray("GET"));
    }

    void channelWithoutNameOrLogo()
    {
        m_service->on("GET", kPath, FakeResponse::json("{\"data\":[{\"id\":4,\"stream_url\":\"\"}," + channel(5, "Five") + "]}"));
        auto state = page();
        state->load();
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->channels().size(), 2);
        const TvChannel bare = state->channels().first();
        // A null and an empty QString compare equal, so this accepts either for a missing name.
        // The logo is different: its absence must stay visible as an empty optional.
        QCOMPARE(bare.name(), QString());
        QVERIFY(!bare.logoUrl());
        QCOMPARE(bare.streamUrl(), QString());
        // What QML reads: an absent logo is undefined, not an empty address.
        const QVariant forQml = state->property("channels").toList().first();
        QVERIFY(!forQml.value<TvChannel>().logoUrl());
        QCOMPARE(state->channels().last().logoUrl().value_or(QString()), QStringLiteral("http://127.0.0.1:9/logo.png"));
        QCOMPARE(state->channels().last().streamUrl(), QStringLiteral("http://127.0.0.1:9/live/5/index.m3u8"));
    }

    void failureThenRetryShowsTheChannels()
    {
        // The one-time answer is used up first, then the standing one takes over: load() gets the
        // 500 and retry() the list.
        m_service->once("GET", kPath, FakeResponse::json("{\"message\":\"Channels are resting.\"}", 500));
        m_service->on("GET", kPath, FakeResponse::json("{\"data\":[" + channel(1, "One") + "]}"));
        auto state = page();
        state->load();
        QTRY_VERIFY(!state->loading());
        QVERIFY(state->failed());
        QCOMPARE(state->errorText(), QStringLiteral("Channels are resting."));

        state->retry();
        // retry() must clear the failure and start loading right away, before any answer, so the
        // old error is not shown beside a running request.
        QVERIFY(state->loading());
        QVERIFY(!state->failed());
        QTRY_VERIFY(!state->loading());
        QVERIFY(!state->failed());
        QCOMPARE(names(*state), QStringList{"One"});
        QCOMPARE(m_service->requestCount(), 2);
    }

    // The first request is slow and fails; the retry answers first. The late failure must not replace the channels.
    void lateAnswerOfAReplacedRequestIsDropped()
    {
        // One-time answers go out in the order they were added, so the first request gets the slow
        // failure and the second the quick list.
        m_service->once("GET", kPath, FakeResponse::json("{\"message\":\"late\"}", 500).withDelay(300));
        m_service->once("GET", kPath, FakeResponse::json("{\"data\":[" + channel(1, "One") + "]}"));
        auto state = page();
        state->load();
        // The first request must have reached the service before the retry is sent, or the two
        // could swap answers and the test would no longer cover a late failure.
        QVERIFY(m_service->waitForRequests(1));
        state->retry();
        // Only the retry's list can raise the count, because the other answer is a failure.
        QTRY_COMPARE(m_arrived, 1);
        QTRY_VERIFY(!state->loading());
        // The replaced request's answer arrives afterwards and changes nothing.
        QVERIFY(m_service->waitForAnswers(2));
        FakeService::settle();
        QVERIFY(!state->failed());
        QCOMPARE(names(*state), QStringList{"One"});
    }

    // Run under valgrind, a write to the closed page shows; without it, the late answer must at least not crash.
    void pageClosedMidRequestTouchesNothing()
    {
        m_service->on("GET", kPath, FakeResponse::json("{\"data\":[" + channel(1, "One") + "]}").withDelay(150));
        auto state = page();
        state->load();
        // Closing before the request has arrived would test a different case, so the test waits
        // for it first.
        QVERIFY(m_service->waitForRequests(1));
        state.reset();
        // noted() runs to its end without the page, which proves that the answer did come in after
        // the close.
        QTRY_COMPARE(m_arrived, 1);
        // The count goes up before noted() returns its list. The extra time lets whatever was
        // waiting for that list run while the test is still watching.
        QTest::qWait(50);
    }
};

QTEST_GUILESS_MAIN(TvTest)
#include "tv_test.moc"
