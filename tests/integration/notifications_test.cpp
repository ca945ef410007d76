// The notification list against a loopback service: reading it, the unread count, read marks made here first,
// opening the title an entry points at, and the list following the session.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/holders.h"
#include "core/secure_store.h"
#include "providers/auth_provider.h"
#include "providers/notification_provider.h"
#include "screens/notifications/notifications_screen_state.h"
#include "screens/shell/main_shell_state.h"
#include "services/notification_api.h"
#include "await.h"
#include "fake_service.h"

#include <boost/json/parse.hpp>

#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

// Drives the notification API, its provider, the notifications screen state and the shell against
// a loopback service that answers with the JSON texts below. init() gives every test function and
// data row a fresh service with the usual routes, which a test then replaces with on() or
// overrides for one request with once(). Most tests start from loaded(), act on the provider or
// the screen state, and compare both the local list and the requests the service recorded. The API
// client is a shared instance, so its base URL has to point at the current service before anything
// is loaded.
const QByteArray kLogin = R"({"token":"tk","user":{"id":1,"name":"Sara","email":"s@example.com"}})";
const QByteArray kMe = R"({"user":{"id":1,"name":"Sara","email":"s@example.com"}})";
// Tests pick these entries by index, so their order matters: 0 has no target, 1 is a movie, 2 is a
// series already read, 3 is an episode. The id is index plus one, and the unread count of 3
// matches the entries with read false.
const QByteArray kList = R"({"data":[
  {"id":1,"title":"Welcome","body":"Hello","read":false},
  {"id":2,"title":"New film","body":"Watch it","target_type":"movie","target_slug":"the-hill","read":false},
  {"id":3,"title":"New episodes","body":"Out now","target_type":"series","target_slug":"dark-sea","read":true},
  {"id":4,"title":"Clip","body":"","target_type":"episode","target_slug":"a-b","read":false}
],"unread":3})";
const QByteArray kMovie = R"({"data":{"id":9,"title":"The Hill","slug":"the-hill","type":"movie"}})";
const QByteArray kSeries = R"({"data":{"id":5,"title":"Dark Sea","slug":"dark-sea","type":"series"}})";

// The prefix must equal the one given to setBaseUrl() in init(), because routes and recorded
// requests are matched on the full path.
QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }

} // namespace

class NotificationsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;

    // Does not check that the load worked; the caller's own checks on items or count show that.
    // The caller owns the provider.
    std::unique_ptr<NotificationProvider> loaded()
    {
        auto provider = std::make_unique<NotificationProvider>(nullptr);
        await(provider->load());
        return provider;
    }

    int count(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        // Each comparison adds 1 or 0. Requests dropped by clearRequests() are no longer counted.
        for (const auto &r : m_service->requests())
            n += r.method == method && r.path == path;
        return n;
    }

private slots:
    // Set before any test builds the application or signs in, so what goes through the default
    // store stays under a name used for these tests.
    void initTestCase() { SecureStore::setDefaultService(QStringLiteral("lumora-test-notifications")); }

    void init()
    {
        m_service = std::make_unique<FakeService>();
        // The new service has its own address, so the shared client must be pointed at it again
        // for each test.
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_service->on("GET", api("/me/notifications"), FakeResponse::json(kList));
        m_service->on("POST", api("/me/notifications/read-all"), FakeResponse::json(R"({"message":"OK"})"));
        // Covers the marks for single entries, whose path holds the id, as in
        // /me/notifications/2/read.
        m_service->onPrefix("POST", api("/me/notifications/"), FakeResponse::json(R"({"message":"OK"})"));
        m_service->on("GET", api("/movies/the-hill"), FakeResponse::json(kMovie));
        m_service->on("GET", api("/movies/a-b"), FakeResponse::json(kMovie));
        m_service->on("GET", api("/series/dark-sea"), FakeResponse::json(kSeries));
    }

    // The list answer as the service may send it; one entry that cannot be read fails the whole answer.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("unread");
        QTest::newRow("empty") << QByteArray(R"({"data":[],"unread":0})") << true << 0 << qint64(0);
        // The entry is unread but the count is 0: the count comes from the answer's own key and is
        // not worked out from the entries.
        QTest::newRow("no unread key") << QByteArray(R"({"data":[{"id":1,"read":false}]})") << true << 1 << qint64(0);
        // The fraction is cut off, not rounded: 3.7 gives 3.
        QTest::newRow("fractional count") << QByteArray(R"({"data":[],"unread":3.7})") << true << 0 << qint64(3);
        QTest::newRow("null data") << QByteArray(R"({"data":null,"unread":2})") << true << 0 << qint64(2);
        QTest::newRow("no data") << QByteArray(R"({"unread":1})") << true << 0 << qint64(1);
        // Of the three elements, 1 and "x" are passed over and the object stays, giving one item.
        // That object also shows that an id alone is enough for an entry.
        QTest::newRow("non-objects skipped") << QByteArray(R"({"data":[1,"x",{"id":2}],"unread":0})") << true << 1 << qint64(0);
        // From this row on the answer must fail, so the items and unread columns are fillers that
        // reading() does not compare.
        QTest::newRow("entry without id") << QByteArray(R"({"data":[{"title":"x"}],"unread":1})") << false << 0 << qint64(0);
        QTest::newRow("fractional id") << QByteArray(R"({"data":[{"id":1.5}]})") << false << 0 << qint64(0);
        QTest::newRow("numeric title") << QByteArray(R"({"data":[{"id":1,"title":5}]})") << false << 0 << qint64(0);
        QTest::newRow("numeric slug") << QByteArray(R"({"data":[{"id":1,"target_slug":5}]})") << false << 0 << qint64(0);
        QTest::newRow("text read") << QByteArray(R"({"data":[{"id":1,"read":"yes"}]})") << false << 0 << qint64(0);
        QTest::newRow("data not a list") << QByteArray(R"({"data":{"id":1}})") << false << 0 << qint64(0);
        QTest::newRow("text count") << QByteArray(R"({"data":[],"unread":"3"})") << false << 0 << qint64(0);
    }
    void reading()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(int, items);
        QFETCH(qint64, unread);
        // Replaces the list route set in init() with this row's body.
        m_service->on("GET", api("/me/notifications"), FakeResponse::json(body));
        bool failed = false;
        NotificationsResult result;
        try {
            result = await(NotificationApi().list());
        } catch (const std::exception &) {
            // Any exception counts as a failure, so the row does not depend on which layer
            // rejected the answer.
            failed = true;
        }
        // Compared first: after a failure the result is still the default one and says nothing
        // about the answer.
        QCOMPARE(!failed, ok);
        if (ok) {
            QCOMPARE(result.items.size(), items);
            QCOMPARE(result.unread, unread);
        }
    }

    void targets()
    {
        // Parses the list text directly, without a request, so only the reading of entries is
        // tested here.
        const NotificationsResult result = NotificationsResult::fromJson(boost::json::parse(kList.toStdString()).as_object());
        const auto &n = result.items;
        QVERIFY(!n[0].hasTarget());
        QVERIFY(n[1].hasTarget() && !n[1].targetIsSeries());
        QVERIFY(n[2].hasTarget() && n[2].targetIsSeries());
        // Any type but "series" is a movie.
        QVERIFY(n[3].hasTarget() && !n[3].targetIsSeries());
        const auto emptySlug = AppNotification::fromJson(boost::json::parse(R"({"id":1,"target_type":"movie","target_slug":""})").as_object());
        QVERIFY(!emptySlug.hasTarget());
        // A slug alone is not enough either: without a type the entry has no target.
        const auto noType = AppNotification::fromJson(boost::json::parse(R"({"id":1,"target_slug":"x"})").as_object());
        QVERIFY(!noType.hasTarget());
    }

    // A failed load keeps what was there; loading is over either way.
    void failedLoadKeepsTheList()
    {
        auto provider = loaded();
        QCOMPARE(provider->items().size(), 4);
        QCOMPARE(provider->unread(), 3);
        // Two kinds of failure: an error status, and a successful status with an entry that has no
        // id. The second also carries a count of 9, so finding 3 afterwards shows that nothing is
        // taken over from an answer that fails part way.
        for (const auto &answer : {FakeResponse::json(R"({"message":"down"})", 500),
                                   FakeResponse::json(R"({"data":[{"title":"no id"}],"unread":9})")}) {
            m_service->on("GET", api("/me/notifications"), answer);
            await(provider->load());
            QCOMPARE(provider->items().size(), 4);
            QCOMPARE(provider->unread(), 3);
            QVERIFY(!provider->status()->refreshing());
            // Still true from the first load; a later failure does not take it back.
            QVERIFY(provider->loaded());
            QVERIFY(provider->status()->failed() && !provider->status()->errorText().isEmpty());
        }
        // The session ends while a load is on its way: its answer is dropped.
        m_service->on("GET", api("/me/notifications"), FakeResponse::json(kList).withDelay(150));
        // Taken before the load starts, so that waiting for one more answer means waiting for the
        // delayed one.
        const int answered = m_service->answersTo(api("/me/notifications"));
        // Not awaited on purpose: clear() has to run within the 150 ms before the answer is sent.
        provider->load();
        provider->clear();
        QVERIFY(provider->items().isEmpty());
        QCOMPARE(provider->unread(), 0);
        QVERIFY(!provider->loaded() && !provider->status()->failed());
        QVERIFY(m_service->waitForAnswersTo(api("/me/notifications"), answered + 1));
        // The service having sent its answer does not mean the client has handled it; without this
        // pause the checks could pass too early.
        FakeService::settle();
        QVERIFY(provider->items().isEmpty());
        QVERIFY(!provider->status()->loading() && !provider->loaded());
    }

    // Marked here before the service answers; an entry already read sends nothing; a failure keeps the mark.
    void markRead()
    {
        auto provider = loaded();
        m_service->clearRequests();
        // The service never answers this one: the mark must not wait for it.
        m_service->once("POST", api("/me/notifications/2/read"), FakeResponse::silence());
        // Created after the load, so it counts just the signal caused by the mark.
        QSignalSpy changed(provider.get(), &NotificationProvider::changed);
        // Not awaited, since the request gets no answer. The next checks run without returning to
        // the event loop, so the mark, the count (3 to 2) and a single signal must all be done
        // before the call first suspends.
        provider->markRead(provider->items().at(1));
        QCOMPARE(changed.count(), 1);
        QVERIFY(provider->items().at(1).read());
        QCOMPARE(provider->unread(), 2);
        QVERIFY(m_service->waitForRequests(1));
        // The path carries the entry's id, 2, not its index, 1.
        QCOMPARE(m_service->lastRequest().path, api("/me/notifications/2/read"));

        // Already read: nothing at all.
        m_service->clearRequests();
        await(provider->markRead(provider->items().at(2)));
        QCOMPARE(provider->unread(), 2);
        // Leaves time for an unwanted request to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(m_service->requestCount(), 0);

        // The service refuses: the mark stays.
        m_service->once("POST", api("/me/notifications/1/read"), FakeResponse::json(R"({"message":"no"})", 500));
        // The 500 must not come out of the await as an exception. The count goes from 2 to 1
        // although the service refused.
        await(provider->markRead(provider->items().at(0)));
        QVERIFY(provider->items().at(0).read());
        QCOMPARE(provider->unread(), 1);

        // The count never goes below zero, even when the service's count was lower than the unread entries.
        m_service->on("GET", api("/me/notifications"), FakeResponse::json(R"({"data":[{"id":7,"read":false}]})"));
        // The answer has no unread key, so the count is 0 while the entry is unread. Marking it
        // would give -1, and the provider has to stay at 0.
        await(provider->load());
        await(provider->markRead(provider->items().at(0)));
        QCOMPARE(provider->unread(), 0);
    }

    // Everything read at once, and the request sent even when nothing was unread.
    void markAllRead()
    {
        auto provider = loaded();
        m_service->clearRequests();
        await(provider->markAllRead());
        for (const AppNotification &n : provider->items())
            QVERIFY(n.read());
        QCOMPARE(provider->unread(), 0);
        // Called again with the count already 0 to show that the request does not depend on it.
        await(provider->markAllRead());
        QCOMPARE(count("POST", api("/me/notifications/read-all")), 2);
        // The total equals the number of read-all requests, so no marks for single entries were
        // sent as well.
        QCOMPARE(m_service->requestCount(), 2);
    }

    // Opening an entry: read at once, its title fetched by slug (series or, for any other type, movie) and opened.
    void opening_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<QString>("opened");
        // Blank columns mean that no title is fetched and nothing is opened.
        QTest::newRow("no target") << 0 << QString() << QString();
        QTest::newRow("movie") << 1 << api("/movies/the-hill") << QStringLiteral("the-hill");
        QTest::newRow("series, already read") << 2 << api("/series/dark-sea") << QStringLiteral("dark-sea");
        // The two slugs differ on purpose: /movies/a-b is answered with the movie whose slug is
        // the-hill, so the test shows that the fetched title is opened, not one built from the
        // entry's slug.
        QTest::newRow("episode opens as a movie") << 3 << api("/movies/a-b") << QStringLiteral("the-hill");
    }
    void opening()
    {
        QFETCH(int, index);
        QFETCH(QString, fetched);
        QFETCH(QString, opened);
        auto provider = loaded();
        NotificationsScreenState state;
        state.setProvider(provider.get());
        QStringList openedSlugs;
        state.setOpen([&](const MediaItem &item) { openedSlugs << item.slug(); });
        m_service->clearRequests();
        // Both values are taken before the open, which changes them. Index 1 goes from 3 unread to
        // 2, while index 2 was already read and stays at 3.
        const qint64 unread = provider->unread();
        const bool wasRead = provider->items().at(index).read();
        await(state.open(provider->items().at(index)));
        QVERIFY(provider->items().at(index).read());
        QCOMPARE(provider->unread(), wasRead ? unread : unread - 1);
        // Comparing the whole list also catches a title opened twice.
        QCOMPARE(openedSlugs, opened.isEmpty() ? QStringList() : QStringList{opened});
        QStringList gets;
        // The read mark is a POST and is recorded too, so the requests are narrowed to fetches
        // before comparing.
        for (const auto &r : m_service->requests())
            if (r.method == "GET")
                gets << r.path;
        QCOMPARE(gets, fetched.isEmpty() ? QStringList() : QStringList{fetched});
    }

    // A title that cannot be fetched opens nothing; neither does one that arrives after the page closed.
    void openingFailures()
    {
        auto provider = loaded();
        // Held by a plain pointer so that it can be deleted below while its request is still
        // running. The provider outlives it.
        auto *state = new NotificationsScreenState;
        state->setProvider(provider.get());
        int opens = 0;
        state->setOpen([&](const MediaItem &) { ++opens; });
        m_service->once("GET", api("/movies/the-hill"), FakeResponse::json(R"({"message":"Not found."})", 404));
        // The await returns normally on the 404; the failure shows only in the callback not being
        // called.
        await(state->open(provider->items().at(1)));
        QCOMPARE(opens, 0);

        m_service->once("GET", api("/movies/the-hill"), FakeResponse::json(kMovie).withDelay(200));
        m_service->clearRequests();
        // The first open already marked this entry read, so no mark is sent now and the one
        // request waited for is the title fetch.
        state->open(provider->items().at(1));
        QVERIFY(m_service->waitForRequests(1));
        // Read while the 200 ms delay still holds the answer back, so the earlier 404 cannot
        // satisfy the wait below.
        const int answered = m_service->answersTo(api("/movies/the-hill"));
        // The page goes away between request and answer; the late title must neither reach the
        // callback nor touch the deleted state.
        delete state;
        QVERIFY(m_service->waitForAnswersTo(api("/movies/the-hill"), answered + 1));
        FakeService::settle();
        QCOMPARE(opens, 0);
    }

    // The shell fills the list at sign-in, asks again on each change of the session, and empties it at sign-out.
    void followsTheSession()
    {
        m_service->on("POST", api("/auth/login"), FakeResponse::json(kLogin));
        m_service->on("POST", api("/auth/logout"), FakeResponse::json("{}"));
        m_service->on("GET", api("/auth/me"), FakeResponse::json(kMe));
        // Has to exist before holder() is used to look up the providers.
        auto root = std::make_unique<LumoraApp>();
        auto *auth = holder<AuthProvider>();
        await(auth->bootstrap());
        // The start-up check may bring back a stored session. Signing out first makes the shell
        // start signed out, which the empty list and the zero requests below rely on.
        if (auth->isAuthenticated())
            await(auth->logout());
        MainShellState shell;
        shell.start();
        auto *notifications = holder<NotificationProvider>();
        QVERIFY(notifications->items().isEmpty());
        QCOMPARE(count("GET", api("/me/notifications")), 0);

        QVERIFY(await(auth->login(QStringLiteral("s@example.com"), QStringLiteral("pw"))).ok());
        // The load is started by the session change and not by this test, so there is no task to
        // await and the list is polled.
        QTRY_COMPARE(notifications->items().size(), 4);
        QCOMPARE(notifications->unread(), 3);
        // How many loads a sign-in causes is left open; the check after refreshUser() asks just
        // for more than this number.
        const int loads = count("GET", api("/me/notifications"));
        QVERIFY(loads >= 1);
        await(auth->refreshUser());
        QTRY_VERIFY(count("GET", api("/me/notifications")) > loads);

        await(auth->logout());
        // Checked without polling: the list must already be empty when the awaited logout returns.
        QVERIFY(notifications->items().isEmpty());
        QCOMPARE(notifications->unread(), 0);
    }
};

int main(int argc, char **argv)
{
    // Must exist before the tests run, since their requests and timed waits need its event loop.
    QGuiApplication app(argc, argv);
    NotificationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "notifications_test.moc"
