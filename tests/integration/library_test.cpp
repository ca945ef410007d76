// The library against a loopback service: the three lists, optimistic toggles, progress, and the device's
// watched file, including a writer killed mid-write.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/progress_outbox.h"
#include "core/secure_store.h"
#include "core/watched_store.h"
#include "models/media_item.h"
#include "providers/auth_provider.h"
#include "providers/library_provider.h"
#include "screens/shell/main_shell_state.h"
#include "services/library_api.h"
#include "await.h"
#include "fake_service.h"
#include "killed_writer.h"
#include "request_json.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/parse.hpp>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
using lumora::test::bodyOf;

namespace {

// Gives the text of one list element; itemJson(3) is {"id":3,"type":"movie","title":"T3"}. The
// extra text goes in just before the closing brace, so it has to bring its own leading comma, as
// in ,"progress":{...}.
QByteArray itemJson(qint64 id, bool series = false, const QByteArray &extra = {})
{
    return "{\"id\":" + QByteArray::number(id) + ",\"type\":\"" + (series ? "series" : "movie") + "\",\"title\":\"T"
        + QByteArray::number(id) + "\"" + extra + "}";
}

// Reads the same text the service hands out in its lists, so item(9, true) stands for the very
// title that itemJson(9, true) puts there. The text must be an object, or as_object() throws.
MediaItem item(qint64 id, bool series = false)
{
    // Kept in a named local because the string_view handed to the parser only points at these
    // bytes.
    const QByteArray text = itemJson(id, series);
    return MediaItem::fromJson(boost::json::parse(std::string_view(text.constData(), std::size_t(text.size()))).as_object());
}

// Joins the elements as raw text, so a test can slip in ones that are no titles, such as 7 or
// null. An empty list gives {"data":[]}.
QByteArray listOf(const QList<QByteArray> &elements)
{
    return "{\"data\":[" + elements.join(',') + "]}";
}

// Turns titles into keys such as movie:3 or series:9 and keeps their order, so comparing the
// result checks the order of a list as well as its content.
QStringList keysOf(const QList<MediaItem> &items)
{
    QStringList keys;
    for (const MediaItem &m : items)
        keys << m.libraryKey();
    return keys;
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the helper returns, so whatever reads the path next finds all the bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed check returns from this helper alone: the test is marked as failed, but its next
    // line still runs.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an address that refuses connections: the system picks a free port for the listener, and
// once it is closed nobody answers there. The port is read before close(), since a closed server
// reports 0.
QUrl closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
}

// Keys of count episodes starting at from, in rising order: episodeKeys(10, 5) covers 10 to 14.
QStringList episodeKeys(int from, int count)
{
    QStringList keys;
    for (int i = from; i < from + count; ++i)
        keys << LibraryProvider::episodeKey(i);
    return keys;
}

// Episodes 0 to 19999 are on disk before the first child starts. The store is handed the whole set
// for a write, so at roughly ten bytes a key each write is large enough for a kill to land inside
// it.
constexpr int kSeededMarks = 20000;

// The child of the killed-writer test: marks episodes one by one, printing each number once its write is done.
int markUntilKilled(int argc, char **argv)
{
    // argv[2] is the folder of the watched file and argv[3] the first episode number to mark.
    // There is no way out of the loop below: the process runs until its parent kills it.
    QCoreApplication app(argc, argv);
    // Set before the provider is built, so that it starts from the marks in this folder and adds
    // to them.
    WatchedStore::instance().setFolder(QString::fromLocal8Bit(argv[2]));
    LibraryProvider provider(nullptr);
    for (qint64 id = QByteArray(argv[3]).toLongLong();; ++id) {
        provider.markEpisodeWatched(id);
        // The number is printed after the write has settled, so a printed number means its mark is
        // on disk. A kill between the two steps leaves one mark more on disk than was reported,
        // and the parent test allows for that one.
        await(WatchedStore::instance().settled());
        std::printf("%lld\n", static_cast<long long>(id));
        // Output to a pipe is buffered in blocks; without the flush, finished numbers would still
        // sit in the buffer when the process is killed, and the parent would count too few.
        std::fflush(stdout);
    }
}

} // namespace

// Each test, and each row of a data-driven one, gets a service and a folder of its own from
// init(). ApiClient, WatchedStore and ProgressOutbox are shared instances that outlive a test, so
// init() must point them at the new pair, and cleanup() waits for the watched writes before the
// folder goes.
class LibraryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    // Replacing it removes the previous test's folder from disk, with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Requests are recorded with their full path, base address included, so answers and
    // expectations need the prefix that callers of ApiClient leave out.
    static QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }
    // The file in use while the store has no owner, which is how init() leaves it.
    QString watchedPath() const { return m_dir->path() + QStringLiteral("/watched.json"); }

    // The root, a session holder and the shell that walks the per-user data when the session changes.
    struct Shell {
        // The order of these members matters. They are destroyed from last to first, so the shell
        // goes while the session holder it points to and the root still exist.
        LumoraApp root;
        AuthProvider auth{nullptr};
        MainShellState shell;
        Shell()
        {
            // Handed over before start(), so the shell has a session to follow from the beginning.
            shell.setProvider(&auth);
            shell.start();
        }
        // The instance the shell loads and clears. A LibraryProvider built on its own would not
        // follow the session.
        LibraryProvider *library() { return root.holder<LibraryProvider>(); }
    };

    // Signs in through the service as this address; the lists are those served before.
    void signInAs(AuthProvider &auth, const QByteArray &email)
    {
        // The id is 7 and the name the same for every address, so accounts in these tests differ
        // by address and token alone. Marks kept per account therefore cannot be told apart here
        // by the id.
        m_service->once("POST", api("/auth/login"),
                        FakeResponse::json("{\"token\":\"t-" + email + "\",\"user\":{\"id\":7,\"name\":\"Sara\","
                                           "\"email\":\"" + email + "\"}}"));
        // login() is awaited to its end, but the shell loads the library on its own after that, so
        // callers wait for loaded() separately.
        QVERIFY(await(auth.login(QString::fromUtf8(email), QStringLiteral("pw"))).ok());
    }
    void signOut(AuthProvider &auth)
    {
        // The answer is queued before the call, so that the request finds it waiting.
        m_service->once("POST", api("/auth/logout"), FakeResponse::json("{}"));
        await(auth.logout());
    }

    // Queues one answer per list, which is enough for a single load; another load needs another
    // call. Answers already queued for the same path are used up first.
    void serveLists(const QByteArray &favorites, const QByteArray &watchlist, const QByteArray &continueWatching)
    {
        m_service->once("GET", api("/me/favorites"), FakeResponse::json(favorites));
        m_service->once("GET", api("/me/watchlist"), FakeResponse::json(watchlist));
        m_service->once("GET", api("/me/continue-watching"), FakeResponse::json(continueWatching));
    }

private slots:
    void initTestCase()
    {
        // Signing in stores a token: keep it away from the real session's entry.
        SecureStore::setDefaultService(QStringLiteral("lumora-test-library"));
    }

    void init()
    {
        // The new service is built before the old one is destroyed, so its address has to be
        // passed to the client again in the next step.
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        ApiClient::instance().setToken(QStringLiteral("t-1"));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The shared store may still carry an account from a test that stopped half-way. Without
        // an owner it uses the plain watched.json.
        WatchedStore::instance().setOwner({});
        WatchedStore::instance().setFolder(m_dir->path());
        // Setting the folder also makes the outbox read its file again, so reports left in memory
        // by an earlier test do not carry over into this empty folder.
        ProgressOutbox::instance().setFolder(m_dir->path());
    }

    // Runs after a failed test too. A write still under way would otherwise land in, or miss, a
    // folder that the next init() removes.
    void cleanup()
    {
        await(WatchedStore::instance().settled());
    }

    void loadReadsTheThreeListsTogether()
    {
        // The served lists hold strays such as 7, null and a text. These are left out and the rest
        // keep their order, so four favourites read as two.
        LibraryProvider provider(nullptr);
        QSignalSpy changed(&provider, &LibraryProvider::changed);
        // Favourites answer late: the other two must already have been asked for by then.
        m_service->once("GET", api("/me/favorites"),
                        FakeResponse::json(listOf({itemJson(3), "7", itemJson(9, true), "null"})).withDelay(1500));
        m_service->once("GET", api("/me/watchlist"), FakeResponse::json(listOf({itemJson(4, true)})));
        m_service->once("GET", api("/me/continue-watching"),
                        FakeResponse::json(listOf({itemJson(5, false, ",\"progress\":{\"position\":60,\"duration\":600,"
                                                                      "\"percent\":0.1}"),
                                                   "\"x\"", itemJson(2)})));
        auto loading = provider.load();
        // This wait of 1000 ends before the favourites' delay of 1500 does, so seeing three
        // requests by now shows that none of them waited for the first answer.
        QVERIFY(m_service->waitForRequests(3, 1000));
        QVERIFY(!provider.loaded());
        await(std::move(loading));

        QVERIFY(provider.loaded());
        // Three lists arrive, yet there is one notification: they are taken over together.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(keysOf(provider.favoriteItems()), (QStringList{"movie:3", "series:9"}));
        QCOMPARE(keysOf(provider.watchlistItems()), QStringList{"series:4"});
        QCOMPARE(keysOf(provider.continueWatchingItems()), (QStringList{"movie:5", "movie:2"}));
        QCOMPARE(provider.continueWatchingItems().first().progress(), WatchProgress(60, 600, 0.1));
        QVERIFY(provider.isFavorite(item(9, true)));
        // The type is part of the identity: series 9 is a favourite, while movie 9 is a different
        // title that is not.
        QVERIFY(!provider.isFavorite(item(9)));
        QVERIFY(provider.isInWatchlist(item(4, true)));
        // The same lists as QML pages see them, through the properties.
        QCOMPARE(provider.property("favorites").toList().size(), 2);
        QCOMPARE(provider.property("continueWatching").toList().size(), 2);
        // Holds for all three requests; the token is the one init() set.
        for (const FakeRequest &r : m_service->requests())
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer t-1"));
    }

    void oneBadListFailsTheWholeLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("data is an object") << "/me/watchlist" << QByteArray("{\"data\":{\"id\":1}}") << 200;
        QTest::newRow("data is text") << "/me/continue-watching" << QByteArray("{\"data\":\"none\"}") << 200;
        // An object that does not read as a title fails the load, unlike a bare 7 or null, which
        // is merely skipped.
        QTest::newRow("an element that does not read") << "/me/favorites" << QByteArray("{\"data\":[{\"title\":\"x\"}]}")
                                                       << 200;
        QTest::newRow("server error") << "/me/favorites" << QByteArray("{\"message\":\"down\"}") << 500;
    }

    void oneBadListFailsTheWholeLoad()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        LibraryProvider provider(nullptr);
        // Queued first, so it answers before the good copy of its list.
        m_service->once("GET", QStringLiteral("/api/v1") + path, FakeResponse::json(answer, status));
        // The good copy for the spoiled path stays in the queue unused, because a load asks for
        // each list once.
        serveLists(listOf({itemJson(1)}), listOf({itemJson(2)}), listOf({itemJson(3)}));
        QSignalSpy changed(&provider, &LibraryProvider::changed);
        await(provider.load());
        QVERIFY(!provider.loaded());
        // The other two lists came in whole, yet nothing of them is shown and nobody is notified.
        // In the rows that spoil the watchlist or continue-watching, movie 1 was served properly
        // and is still no favourite.
        QCOMPARE(changed.count(), 0);
        QVERIFY(provider.favoriteItems().isEmpty());
        QVERIFY(provider.watchlistItems().isEmpty());
        QVERIFY(provider.continueWatchingItems().isEmpty());
        QVERIFY(!provider.isFavorite(item(1)));
    }

    // A missing data field, a null one and an empty array all count as an empty list and the load
    // succeeds, while data of another type fails it.
    void anAbsentListIsEmpty()
    {
        LibraryProvider provider(nullptr);
        serveLists("{}", "{\"data\":null}", listOf({}));
        await(provider.load());
        QVERIFY(provider.loaded());
        QVERIFY(provider.favoriteItems().isEmpty());
    }

    // The service flips membership and reports the new one; the control changes at once and follows the answer.
    void togglesFollowTheServicesAnswer_data()
    {
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<bool>("startOn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("endOn");
        // Counts the changes after the press: 1 is the flip made at once, 2 is that flip and its
        // undoing. An add answered with false goes off, on, off, which makes 2; an add answered
        // with true stays on, which makes 1.
        QTest::addColumn<int>("notifications");
        QTest::newRow("add, answered in") << true << false << 200 << QByteArray("{\"in_list\":true}") << true << 1;
        QTest::newRow("add, answered out") << true << false << 200 << QByteArray("{\"in_list\":false}") << false << 2;
        // Without a boolean in_list the addition is not confirmed and the title comes out again;
        // the number 1 in the next row is not taken for true.
        QTest::newRow("add, no in_list") << true << false << 200 << QByteArray("{\"message\":\"ok\"}") << false << 2;
        QTest::newRow("add, in_list not a bool") << true << false << 200 << QByteArray("{\"in_list\":1}") << false << 2;
        QTest::newRow("add fails") << true << false << 500 << QByteArray("{}") << false << 2;
        QTest::newRow("remove, answered out") << true << true << 200 << QByteArray("{\"in_list\":false}") << false << 1;
        QTest::newRow("remove, answered in") << true << true << 200 << QByteArray("{\"in_list\":true}") << true << 2;
        QTest::newRow("remove fails") << true << true << 503 << QByteArray("{}") << true << 2;
        QTest::newRow("watchlist add, answered in") << false << false << 200 << QByteArray("{\"in_list\":true}") << true
                                                    << 1;
        QTest::newRow("watchlist remove fails") << false << true << 500 << QByteArray("{}") << true << 2;
    }

    void togglesFollowTheServicesAnswer()
    {
        QFETCH(bool, favorite);
        QFETCH(bool, startOn);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, endOn);
        QFETCH(int, notifications);

        // The title being toggled is a series, so a request that sent the default type would show
        // in the body checks at the end.
        const QByteArray mine = itemJson(12, true);
        const QByteArray other = listOf({itemJson(5)});
        const QByteArray start = startOn ? listOf({itemJson(5), mine}) : other;
        // The starting state goes into the list under test, while the other one holds just movie
        // 5. A toggle that touched the wrong list would then show in isOn and listed.
        serveLists(favorite ? start : other, favorite ? other : start, listOf({}));
        LibraryProvider provider(nullptr);
        await(provider.load());
        QVERIFY(provider.loaded());

        const QString path = api(favorite ? "/me/favorites" : "/me/watchlist");
        m_service->once("POST", path, FakeResponse::json(answer, status).withDelay(100));
        // Made after the load, so the load's own notification is not counted.
        QSignalSpy changed(&provider, &LibraryProvider::changed);
        const auto isOn = [&] { return favorite ? provider.isFavorite(item(12, true)) : provider.isInWatchlist(item(12, true)); };
        const auto listed = [&] { return keysOf(favorite ? provider.favoriteItems() : provider.watchlistItems()); };

        // The future is kept rather than awaited here, because the next checks look at the state
        // between the press and the answer.
        auto toggling = favorite ? provider.toggleFavorite(item(12, true)) : provider.toggleWatchlist(item(12, true));
        // At once, before any answer.
        QCOMPARE(isOn(), !startOn);
        QCOMPARE(changed.count(), 1);
        // A local addition goes to the front.
        QCOMPARE(listed(), !startOn ? (QStringList{"series:12", "movie:5"}) : QStringList{"movie:5"});
        await(std::move(toggling));

        QCOMPARE(isOn(), endOn);
        // Membership is all that is checked here: a title put back after a failed removal may
        // stand elsewhere in the list than before.
        QCOMPARE(listed().contains(QStringLiteral("series:12")), endOn);
        QCOMPARE(listed().contains(QStringLiteral("movie:5")), true);
        QCOMPARE(changed.count(), notifications);
        // The revision may also count changes from before the spy existed, such as the load, so it
        // can be higher than the number of notifications seen.
        QCOMPARE(provider.property("revision").toInt() >= notifications, true);
        const FakeRequest request = m_service->lastRequest();
        QCOMPARE(request.path, path);
        const json::object body = bodyOf(request);
        // Comparing the whole key list also shows that no wanted state is sent: the request is a
        // plain flip, and the service decides where it ends.
        QCOMPARE(lumora::test::keysOf(body), (QStringList{"media_type", "media_id"}));
        QCOMPARE(body.at("media_type").as_string(), "series");
        QCOMPARE(body.at("media_id").as_int64(), 12);
    }

    // Two presses in a row send two flips; the service answers the first one last. Each answer is held against
    // what its own press asked for, so the state ends where the service does: out.
    void twoQuickPressesEndWhereTheServiceDoes()
    {
        serveLists(listOf({}), listOf({}), listOf({}));
        LibraryProvider provider(nullptr);
        await(provider.load());
        // The first answer is held back by 400 and the second is not, so they return in reverse
        // order.
        m_service->once("POST", api("/me/favorites"), FakeResponse::json("{\"in_list\":true}").withDelay(400));
        m_service->once("POST", api("/me/favorites"), FakeResponse::json("{\"in_list\":false}"));
        QSignalSpy changed(&provider, &LibraryProvider::changed);

        auto first = provider.toggleFavorite(item(8));
        QVERIFY(provider.isFavorite(item(8)));
        auto second = provider.toggleFavorite(item(8));
        QVERIFY(!provider.isFavorite(item(8)));
        // Traced through: press one turns it on, press two turns it off. The second answer says
        // out, as that press asked, so nothing changes. The first then says in, as its own press
        // asked, and again nothing changes. Held against the current state instead, that late
        // answer would put movie 8 back.
        await(std::move(second));
        QVERIFY(!first.isReady());
        await(std::move(first));

        // Three requests for the load and one for each press; neither press is swallowed while the
        // other is out.
        QCOMPARE(m_service->requestCount(), 5);
        QVERIFY(!provider.isFavorite(item(8)));
        QVERIFY(provider.favoriteItems().isEmpty());
        // One notification for each press and none for the answers.
        QCOMPARE(changed.count(), 2);
    }

    // Signing out while a request is out: its answer must not become the next user's library.
    void answersForAnEndedSessionChangeNothing()
    {
        serveLists(listOf({}), listOf({}), listOf({}));
        LibraryProvider provider(nullptr);
        await(provider.load());
        // An add answered with false would normally be undone with a second notification, so this
        // answer has something to change if it is wrongly applied.
        m_service->once("POST", api("/me/favorites"), FakeResponse::json("{\"in_list\":false}").withDelay(300));
        auto toggling = provider.toggleFavorite(item(8));
        m_service->once("GET", api("/me/favorites"), FakeResponse::json(listOf({itemJson(1)})).withDelay(300));
        m_service->once("GET", api("/me/watchlist"), FakeResponse::json(listOf({})));
        m_service->once("GET", api("/me/continue-watching"), FakeResponse::json(listOf({})));
        auto loading = provider.load();
        // Called while both the toggle and the second load are still waiting for their answers.
        provider.clear();
        QVERIFY(provider.favoriteItems().isEmpty());
        // Made after clear(), which sends a notification of its own.
        QSignalSpy changed(&provider, &LibraryProvider::changed);
        await(std::move(toggling));
        // Both futures still finish for whoever awaits them, even though their answers are thrown
        // away.
        await(std::move(loading));
        QVERIFY(!provider.loaded());
        QVERIFY(provider.favoriteItems().isEmpty());
        QVERIFY(!provider.isFavorite(item(1)));
        QCOMPARE(changed.count(), 0);
    }

    // The holder goes with the root while requests are out: their answers touch nothing (valgrind sees it if they do).
    void answersAfterTheHolderIsGoneAreDropped()
    {
        serveLists(listOf({}), listOf({}), listOf({}));
        // A plain pointer, because the provider has to be deleted in the middle of the test.
        auto *provider = new LibraryProvider(nullptr);
        await(provider->load());
        m_service->once("POST", api("/me/favorites"), FakeResponse::json("{\"in_list\":false}").withDelay(200));
        m_service->once("GET", api("/me/continue-watching"), FakeResponse::json(listOf({itemJson(1)})).withDelay(200));
        m_service->once("GET", api("/me/favorites"), FakeResponse::json(listOf({itemJson(1)})).withDelay(200));
        m_service->once("GET", api("/me/watchlist"), FakeResponse::json(listOf({})));
        // Two answers are queued for this path: the refresh asks first and takes the delayed one,
        // and the load takes this one.
        m_service->once("GET", api("/me/continue-watching"), FakeResponse::json(listOf({})));
        auto toggling = provider->toggleFavorite(item(8));
        auto refreshing = provider->refreshContinueWatching();
        auto loading = provider->load();
        // Eight is three for the first load, one toggle, one refresh and three for the second
        // load. Deleting the provider before all had reached the service would leave fewer answers
        // to arrive after it is gone.
        QVERIFY(m_service->waitForRequests(8));
        delete provider;
        // The futures outlive the provider and must still finish, or these waits would hang.
        await(std::move(toggling));
        await(std::move(refreshing));
        await(std::move(loading));
    }

    // The served percent of 0.25 is deliberately not position over duration, as 90 / 5400 is about
    // 0.017. The result must therefore carry the service's own value rather than one worked out
    // from the other two.
    void progressQueries_data()
    {
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("found");
        QTest::newRow("whole title") << false << QByteArray("{\"progress\":{\"position\":90,\"duration\":5400,\"percent\":0.25}}")
                                     << true;
        QTest::newRow("episode") << true << QByteArray("{\"progress\":{\"position\":90,\"duration\":5400,\"percent\":0.25}}")
                                 << true;
        // In these last three rows the request succeeds but holds no usable progress, which gives
        // an empty result and not an error.
        QTest::newRow("no progress") << false << QByteArray("{\"message\":\"none\"}") << false;
        QTest::newRow("progress null") << true << QByteArray("{\"progress\":null}") << false;
        QTest::newRow("progress not an object") << false << QByteArray("{\"progress\":[1,2]}") << false;
    }

    void progressQueries()
    {
        QFETCH(bool, episode);
        QFETCH(QByteArray, answer);
        QFETCH(bool, found);
        LibraryProvider provider(nullptr);
        m_service->once("GET", api("/me/progress"), FakeResponse::json(answer));
        // 301 is the episode and 7 the title it belongs to; without an episode the query is about
        // the title as a whole.
        const std::optional<qint64> episodeId = episode ? std::optional<qint64>(301) : std::nullopt;
        const auto progress = await(provider.resumeFor(episodeId, 7, QStringLiteral("series")));
        QCOMPARE(progress.has_value(), found);
        if (found)
            QCOMPARE(*progress, WatchProgress(90, 5400, 0.25));
        const FakeRequest request = m_service->lastRequest();
        QCOMPARE(request.path, api("/me/progress"));
        QStringList keys;
        for (const auto &[key, value] : request.query.queryItems())
            keys << key;
        // Compares the complete list of names, so for a whole title it also shows that episode_id
        // is left out and not sent empty.
        QCOMPARE(keys, episode ? (QStringList{"media_type", "media_id", "episode_id"})
                               : (QStringList{"media_type", "media_id"}));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("media_type")), QStringLiteral("series"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("media_id")), QStringLiteral("7"));
        if (episode)
            QCOMPARE(request.query.queryItemValue(QStringLiteral("episode_id")), QStringLiteral("301"));
    }

    // A failed request throws, while an answer without progress gives an empty result, so the
    // caller can tell an unknown position from one that does not exist.
    void aFailedProgressLookupReachesTheCaller()
    {
        LibraryProvider provider(nullptr);
        m_service->once("GET", api("/me/progress"), FakeResponse::json("{}", 500));
        QVERIFY_THROWS_EXCEPTION(ApiError, await(provider.resumeFor(std::nullopt, 7, QStringLiteral("movie"))));
    }

    void saveProgressSendsWholeSeconds()
    {
        LibraryProvider provider(nullptr);
        // A standing answer, unlike once(), so it serves both reports below.
        m_service->on("POST", api("/me/progress"), FakeResponse::json("{}"));
        await(provider.saveProgress(125, 5400, std::nullopt, 7, QStringLiteral("movie")));
        json::object body = bodyOf(m_service->lastRequest());
        QCOMPARE(lumora::test::keysOf(body), (QStringList{"media_type", "media_id", "position", "duration"}));
        // A position written as 125.0 would parse as a double and fail here.
        QVERIFY(body.at("position").is_int64());
        QCOMPARE(body.at("position").as_int64(), 125);
        QCOMPARE(body.at("duration").as_int64(), 5400);

        // With an episode given, episode_id joins the body right after media_id; in the report
        // above it was absent.
        await(provider.saveProgress(30, 1500, 301, 7, QStringLiteral("series")));
        body = bodyOf(m_service->lastRequest());
        QCOMPARE(lumora::test::keysOf(body), (QStringList{"media_type", "media_id", "episode_id", "position", "duration"}));
        QCOMPARE(body.at("media_type").as_string(), "series");
        QCOMPARE(body.at("episode_id").as_int64(), 301);
    }

    // Bodies of the progress reports in the order the service recorded them. Lookups on the same
    // path are GET requests and are left out.
    QList<json::object> progressPosts() const
    {
        QList<json::object> bodies;
        for (const FakeRequest &r : m_service->requests())
            if (r.method == "POST" && r.path == api("/me/progress"))
                bodies << bodyOf(r);
        return bodies;
    }

    // Any successful request says the service is back.
    void answerOnce()
    {
        m_service->once("GET", api("/me/favorites"), FakeResponse::json(listOf({})));
        await(ApiClient::instance().getJson(QStringLiteral("/me/favorites")));
    }

    void progressIsKeptWhileTheServiceIsDown_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("kept");
        QTest::newRow("503") << "503" << true;
        QTest::newRow("connection refused") << "refused" << true;
        // Refused for good: sending it again would be refused again.
        QTest::newRow("422") << "422" << false;
    }

    // Kept on disk, the newest per title, and sent once when the service answers again, even by a provider started
    // after the reports were kept.
    void progressIsKeptWhileTheServiceIsDown()
    {
        QFETCH(QString, failure);
        QFETCH(bool, kept);
        // Remembered because the refused row points the client elsewhere, and the service has to
        // come back later at its old address.
        const QUrl serviceUrl = ApiClient::instance().baseUrl();
        if (failure == "refused")
            ApiClient::instance().setBaseUrl(closedPort());
        else
            m_service->on("POST", api("/me/progress"), FakeResponse::json("{}", failure.toInt()));
        {
            // In its own block, so this provider is gone before the restart below is played
            // through.
            LibraryProvider provider(nullptr);
            await(provider.saveProgress(100, 5400, std::nullopt, 7, QStringLiteral("movie")));
            await(provider.saveProgress(30, 1500, 301, 8, QStringLiteral("series")));
            // A newer report for movie 7. It replaces the one at 100 and moves behind the
            // episode's report, which is why the later checks find the episode first and then 160.
            await(provider.saveProgress(160, 5400, std::nullopt, 7, QStringLiteral("movie")));
        }
        // For 503 and a refused connection the saves end without an error and leave the file; for
        // 422 nothing is written at all.
        QCOMPARE(QFile::exists(m_dir->path() + QStringLiteral("/progress-outbox.json")), kept);

        // A new start reads what was kept from the file.
        ProgressOutbox::instance().setFolder(m_dir->path());
        ApiClient::instance().setBaseUrl(serviceUrl);
        m_service->on("POST", api("/me/progress"), FakeResponse::json("{}"));
        // Forgets the failed attempts, so that progressPosts() counts just what is sent from here
        // on.
        m_service->clearRequests();
        // Taken before anything is sent again, so the wait below looks for two answers beyond
        // those already given to the failed attempts.
        const int answered = m_service->answersTo(api("/me/progress"));
        LibraryProvider provider(nullptr);
        answerOnce();
        if (kept) {
            // Waits for the answers and not merely the requests, since a report can leave the
            // outbox only once its delivery is known.
            QVERIFY(m_service->waitForAnswersTo(api("/me/progress"), answered + 2));
            const QList<json::object> posts = progressPosts();
            // Three reports were made, but two of them were for movie 7, so two are sent.
            QCOMPARE(posts.size(), 2);
            QCOMPARE(posts[0].at("media_type").as_string(), "series");
            QCOMPARE(posts[0].at("episode_id").as_int64(), 301);
            QCOMPARE(posts[0].at("position").as_int64(), 30);
            QCOMPARE(posts[1].at("media_id").as_int64(), 7);
            QCOMPARE(posts[1].at("position").as_int64(), 160);
            QCOMPARE(posts[1].at("duration").as_int64(), 5400);
        }
        // Once: answering again sends nothing more, and nothing is left on disk.
        answerOnce();
        // Gives an unwanted extra report time to arrive; without this pause the count below could
        // pass too early.
        FakeService::settle();
        QCOMPARE(progressPosts().size(), kept ? 2 : 0);
        QVERIFY(ProgressOutbox::instance().reports().isEmpty());
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/progress-outbox.json")));
    }

    // A report that got through makes a kept older one of the same title worthless.
    void aDeliveredReportReplacesAKeptOne()
    {
        // A 502 keeps the report just as a 503 does. The first save uses up that single answer,
        // and the standing one set afterwards accepts the rest.
        LibraryProvider provider(nullptr);
        m_service->once("POST", api("/me/progress"), FakeResponse::json("{}", 502));
        await(provider.saveProgress(100, 5400, std::nullopt, 7, QStringLiteral("movie")));
        QCOMPARE(ProgressOutbox::instance().reports().size(), 1);
        m_service->on("POST", api("/me/progress"), FakeResponse::json("{}"));
        await(provider.saveProgress(200, 5400, std::nullopt, 7, QStringLiteral("movie")));
        FakeService::settle();
        const QList<json::object> posts = progressPosts();
        // The failed report at 100 and the delivered one at 200. A third post would be the kept
        // one sent again, and it would move the position back from 200 to 100.
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.last().at("position").as_int64(), 200);
        QVERIFY(ProgressOutbox::instance().reports().isEmpty());
    }

    void refreshReplacesTheListOrKeepsIt()
    {
        serveLists(listOf({}), listOf({}), listOf({itemJson(1), itemJson(2)}));
        LibraryProvider provider(nullptr);
        await(provider.load());
        QSignalSpy changed(&provider, &LibraryProvider::changed);

        // Every refresh ends, a failed one with its reason, and the next pull asks again.
        for (const FakeResponse &bad : {FakeResponse::json("{}", 500), FakeResponse::json("{\"data\":7}")}) {
            m_service->once("GET", api("/me/continue-watching"), bad);
            auto refreshing = provider.refreshContinueWatching();
            // True as soon as the call returns, before any answer, so a page can show its
            // indicator straight away.
            QVERIFY(provider.refreshing());
            await(std::move(refreshing));
            QVERIFY(!provider.refreshing());
            QVERIFY(!provider.refreshError().isEmpty());
        }
        const QList<FakeRequest> sent = m_service->requests();
        // One request from the load and one from each failed refresh, so a failure does not hold
        // back the next attempt.
        QCOMPARE(std::count_if(sent.cbegin(), sent.cend(),
                               [](const FakeRequest &r) { return r.path.endsWith("/me/continue-watching"); }),
                 3);
        // After both failures the old list stands and no change was announced.
        QCOMPARE(keysOf(provider.continueWatchingItems()), (QStringList{"movie:1", "movie:2"}));
        QCOMPARE(changed.count(), 0);

        m_service->once("GET", api("/me/continue-watching"), FakeResponse::json(listOf({itemJson(2), itemJson(4, true)})));
        await(provider.refreshContinueWatching());
        // The new list takes the place of the old one and is not merged into it: movie 1 is gone
        // and series 4 is new.
        QCOMPARE(keysOf(provider.continueWatchingItems()), (QStringList{"movie:2", "series:4"}));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!provider.refreshing());
        // A refresh that succeeds also clears the reason left by the failed one.
        QVERIFY(provider.refreshError().isEmpty());
    }

    // Watched marks belong to the device: signing out keeps them, and the next user sees them too.
    void clearKeepsWatchedMarks()
    {
        serveLists(listOf({itemJson(1)}), listOf({itemJson(2)}), listOf({itemJson(3)}));
        LibraryProvider provider(nullptr);
        await(provider.load());
        provider.markWatched(item(3));
        provider.markEpisodeWatched(301);
        // Made after the load and the two marks, so it counts the notification from clear() alone.
        QSignalSpy changed(&provider, &LibraryProvider::changed);
        provider.clear();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!provider.loaded());
        QVERIFY(provider.favoriteItems().isEmpty());
        QVERIFY(provider.watchlistItems().isEmpty());
        QVERIFY(provider.continueWatchingItems().isEmpty());
        QVERIFY(!provider.isFavorite(item(1)));
        QVERIFY(!provider.isInWatchlist(item(2)));
        QVERIFY(provider.isWatched(item(3)));
        QVERIFY(provider.isEpisodeWatched(301));
        // Marks follow the type too: movie 3 is watched, series 3 is not.
        QVERIFY(!provider.isWatched(item(3, true)));

        // The marks have to be written out before another provider starts from them.
        await(WatchedStore::instance().settled());
        LibraryProvider next(nullptr);
        QCOMPARE(next.watchedKeys(), (QStringList{"movie:3", "ep:301"}));
    }

    // The shell's session sync drives the root's library: loaded once a user signs in, cleared on sign-out.
    void theShellLoadsTheLibraryForTheSession()
    {
        Shell s;
        auto *library = s.library();
        QVERIFY(!library->loaded());
        // The token init() gave the client is not a session: with nobody signed in, the shell has
        // asked for nothing so far.
        QCOMPARE(m_service->requestCount(), 0);

        // Queued before signing in, because the shell starts the load by itself once there is a
        // user.
        serveLists(listOf({itemJson(1)}), listOf({}), listOf({}));
        signInAs(s.auth, "sara@example.com");
        // The sign-in finishes before the load it sets off, so this has to be polled.
        QTRY_VERIFY(library->loaded());
        QVERIFY(library->isFavorite(item(1)));
        library->markWatched(item(1));

        signOut(s.auth);
        // No polling here: the library is already cleared when the logout has finished.
        QVERIFY(!library->loaded());
        QVERIFY(!library->isFavorite(item(1)));
    }

    // Each account's watched marks are its own, and the visitor keeps the marks made before accounts were kept
    // apart (the old file); signing back in brings an account's marks back.
    void watchedMarksBelongToTheirAccount()
    {
        // Written before the shell exists, so the store finds it as marks from an earlier run.
        writeFile(m_dir->filePath(QStringLiteral("watched.json")), R"(["movie:9"])");
        Shell s;
        auto *library = s.library();
        // Polled, because the marks need not be read yet when the shell has just started.
        QTRY_VERIFY(library->isWatched(item(9)));
        const auto enter = [&](const QByteArray &email) {
            serveLists(listOf({}), listOf({}), listOf({}));
            signInAs(s.auth, email);
            QTRY_VERIFY(library->loaded());
        };

        enter("sara@example.com");
        // The visitor's mark is not handed on to the account that signs in.
        QVERIFY(!library->isWatched(item(9)));
        library->markWatched(item(1));
        signOut(s.auth);
        QVERIFY(!library->isWatched(item(1)));
        // Signed out again, the visitor's own mark is back and the account's mark is hidden.
        QVERIFY(library->isWatched(item(9)));

        enter("omid@example.com");
        QVERIFY(!library->isWatched(item(1)));
        QVERIFY(!library->isWatched(item(9)));
        signOut(s.auth);

        enter("Sara@Example.com");
        QVERIFY(library->isWatched(item(1)));
        signOut(s.auth);
        // The files are looked at directly below, so the last write must have ended.
        await(WatchedStore::instance().settled());
        // The visitor's file is the one it always was; the accounts' files name no one.
        QCOMPARE(WatchedStore::parse(readFile(m_dir->filePath(QStringLiteral("watched.json")))), QStringList{"movie:9"});
        for (const QString &name : QDir(m_dir->path()).entryList(QDir::Files))
            QVERIFY2(!name.contains(QLatin1String("example")), qPrintable(name));
    }

    // Pages bind to the root's holder and re-evaluate on every notification.
    void qmlBindingsFollowTheSharedHolder()
    {
        LumoraApp root;
        // The instance that the name LibraryProvider stands for inside the QML below, so a change
        // made here must reach the view.
        auto *library = root.holder<LibraryProvider>();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The test revision >= 0 is there to read the property: a binding re-runs when a property
        // it read changes, and a call to isFavorite() or isWatched() alone would give it nothing
        // to follow. The !!item part keeps both false until a title is set.
        component.setData("import QtQml\nimport Lumora\nQtObject {\n property var item\n"
                          " readonly property bool fav: LibraryProvider.revision >= 0 && !!item && LibraryProvider.isFavorite(item)\n"
                          " readonly property bool watched: LibraryProvider.revision >= 0 && !!item && LibraryProvider.isWatched(item)\n"
                          " readonly property int shown: LibraryProvider.favorites.length\n}\n",
                          QUrl());
        // Declared after the engine, so the view is destroyed before it.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setProperty("item", QVariant::fromValue(item(8)));
        QCOMPARE(view->property("fav").toBool(), false);

        m_service->once("POST", api("/me/favorites"), FakeResponse::json("{\"in_list\":true}"));
        auto toggling = library->toggleFavorite(item(8));
        // True while the request is still out: the binding has re-run inside the toggle call, with
        // no turn of the event loop between.
        QCOMPARE(view->property("fav").toBool(), true);
        QCOMPARE(view->property("shown").toInt(), 1);
        await(std::move(toggling));
        QCOMPARE(view->property("fav").toBool(), true);
        library->markWatched(item(8));
        QCOMPARE(view->property("watched").toBool(), true);
    }

    void watchedFileReads_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("keys");
        // Empty content stands for no file at all; the test writes nothing for this row.
        QTest::newRow("missing") << QByteArray() << QStringList();
        // Text that is not whole JSON gives no marks, not even the movie:1 that could be made out.
        // JSON whose outermost value is not an array, as in the next two rows, gives none either.
        QTest::newRow("not JSON") << QByteArray("[\"movie:1\",") << QStringList();
        QTest::newRow("an object") << QByteArray("{\"keys\":[\"movie:1\"]}") << QStringList();
        QTest::newRow("a text") << QByteArray("\"movie:1\"") << QStringList();
        // Inside an array the reading is more lenient: elements that are not texts are dropped and
        // the others stay in their order.
        QTest::newRow("non-texts left out") << QByteArray("[1, \"movie:3\", null]") << QStringList{"movie:3"};
        QTest::newRow("order kept") << QByteArray("[\"series:7\",\"ep:301\",{},\"movie:12\"]")
                                    << QStringList{"series:7", "ep:301", "movie:12"};
    }

    void watchedFileReads()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, keys);
        if (!content.isEmpty())
            writeFile(watchedPath(), content);
        QCOMPARE(await(WatchedStore::instance().read()), keys);
        LibraryProvider provider(nullptr);
        QCOMPARE(provider.watchedKeys(), keys);
        // Movie 3 is listed in just one of the rows; in the others this checks that a title
        // without a mark is not watched.
        QCOMPARE(provider.isWatched(item(3)), keys.contains(QStringLiteral("movie:3")));
    }

    void anUnusableFileReadsEmptyAndIsReplaced()
    {
        // A folder where the file should be: nothing reads, nothing blocks.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("watched.json")));
        QVERIFY(await(WatchedStore::instance().read()).isEmpty());
        // This write cannot put its file where a folder stands, but its future must still finish,
        // or the test would hang here.
        await(WatchedStore::instance().write({QStringLiteral("movie:1")}));
        // Removing a folder works only while it exists and is empty, so this also shows that the
        // failed write neither replaced it nor left anything inside.
        QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("watched.json")));

        // Content that does not read counts as no marks, and the next mark replaces it with a
        // proper set.
        writeFile(watchedPath(), "garbage");
        LibraryProvider provider(nullptr);
        QVERIFY(provider.watchedKeys().isEmpty());
        provider.markWatched(item(4));
        await(WatchedStore::instance().settled());
        QCOMPARE(WatchedStore::parse(readFile(watchedPath())), QStringList{"movie:4"});
    }

    void markingTwiceWritesOnceAndNotifiesOnce()
    {
        LibraryProvider provider(nullptr);
        QSignalSpy changed(&provider, &LibraryProvider::changed);
        QSignalSpy wrote(&WatchedStore::instance(), &WatchedStore::wrote);
        provider.markWatched(item(5));
        // Each mark is written out before the next one is made. Marks made in one go can share a
        // single write, and the count of wrote would then say nothing about the repeated ones.
        await(WatchedStore::instance().settled());
        provider.markWatched(item(5));
        provider.markEpisodeWatched(9);
        await(WatchedStore::instance().settled());
        provider.markEpisodeWatched(9);
        await(WatchedStore::instance().settled());
        // Four marks were made but two repeat an earlier one, so two changes are announced and two
        // writes are done.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(wrote.count(), 2);
        QCOMPARE(WatchedStore::parse(readFile(watchedPath())), (QStringList{"movie:5", "ep:9"}));
    }

    // Sets asked for while a write is under way: the file ends with the newest whole set.
    void theLatestSetWins()
    {
        WatchedStore &store = WatchedStore::instance();
        QSignalSpy wrote(&store, &WatchedStore::wrote);
        // The three sets are asked for with no wait between them, so the later ones replace the
        // earlier before anything reaches the disk.
        auto first = store.write({QStringLiteral("movie:1")});
        auto second = store.write({QStringLiteral("movie:1"), QStringLiteral("movie:2")});
        auto third = store.write({QStringLiteral("movie:1"), QStringLiteral("movie:2"), QStringLiteral("ep:3")});
        await(std::move(first));
        // The first future finishes with the newest set already in the file, not with its own. A
        // caller may thus rely on its set having been written or overtaken by a later one.
        QCOMPARE(WatchedStore::parse(readFile(watchedPath())), (QStringList{"movie:1", "movie:2", "ep:3"}));
        await(std::move(second));
        await(std::move(third));
        // One write served all three requests.
        QCOMPARE(wrote.count(), 1);

        // And through the provider, marks made in one go.
        LibraryProvider provider(nullptr);
        // The provider starts with the three keys already on disk, so its five marks are added
        // behind them and not written in their place.
        for (int id = 10; id < 15; ++id)
            provider.markEpisodeWatched(id);
        await(store.settled());
        QCOMPARE(WatchedStore::parse(readFile(watchedPath())),
                 QStringList({"movie:1", "movie:2", "ep:3"}) + episodeKeys(10, 5));
    }

#ifdef Q_OS_UNIX
    // A writer killed at random moments, round after round: the file always reads as a whole set, holding every
    // mark the writer finished and at most the one it was writing.
    void aKilledWriterLeavesAWholeSet()
    {
        // Written with the store's own format, so the first child goes on from a file like one it
        // would have made itself.
        writeFile(watchedPath(), WatchedStore::serialize(episodeKeys(0, kSeededMarks)));
        // The highest episode number known to be on disk. Numbering starts at 0, so 20000 marks
        // end at 19999.
        qint64 finished = kSeededMarks - 1;
        for (int round = 0; round < 12; ++round) {
            // Starts this same program again with the switch that main() looks for, beginning at
            // the first number not yet marked. The result is the last number the child reported
            // before it was killed, or nothing if the run did not work out.
            const std::optional<qint64> reported = lumora::test::killWriterMidWork(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--mark-until-killed"), m_dir->path(), QString::number(finished + 1)}, 200, finished);
            QVERIFY2(reported, "the writer ran and was killed");
            finished = *reported;

            const QStringList keys = WatchedStore::parse(readFile(watchedPath()));
            // The marks run from 0 without gaps, so their count gives the last number: 20042 marks
            // mean 20041.
            const qint64 last = keys.size() - 1;
            // If 20041 was the last number reported, the file may end at 20041, or at 20042 when
            // the kill came after that write but before its number was printed. Fewer marks would
            // mean a finished one was lost. A torn file reads as empty, which makes last -1 and
            // fails here too.
            QVERIFY2(last == finished || last == finished + 1,
                     qPrintable(QStringLiteral("round %1: %2 marks on disk after %3").arg(round).arg(keys.size()).arg(finished + 1)));
            // The count alone could hide a wrong or doubled key, so the whole list is compared as
            // well.
            QVERIFY2(keys == episodeKeys(0, int(keys.size())), qPrintable(QStringLiteral("round %1: not the marks in order").arg(round)));
            // Continues from what is on disk, not from what was reported, so that a mark written
            // but not printed is not made a second time by the next child.
            finished = last;
        }
    }
#endif
};

int main(int argc, char **argv)
{
    // Four arguments are the program, the switch, the folder and the first number. This has to
    // come before the application object below, because markUntilKilled() creates its own and a
    // process may have just one. It also keeps the switch away from Qt Test, which would not know
    // it.
    if (argc == 4 && qstrcmp(argv[1], "--mark-until-killed") == 0)
        return markUntilKilled(argc, argv);
    QCoreApplication app(argc, argv);
    LibraryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "library_test.moc"
