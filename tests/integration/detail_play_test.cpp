// A title's page against a loopback service: the full record and related titles, and playing from the page with
// its subscription gate, resume question, progress reports, next episode and continue-watching refresh. The player
// page is a stand-in with the real page's signals, so every input the page hands over can be read.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/playback_preferences.h"
#include "core/secure_store.h"
#include "providers/auth_provider.h"
#include "providers/library_provider.h"
#include "screens/detail/detail_screen_state.h"
#include "screens/shell/access_gate.h"
#include "await.h"
#include "fake_service.h"
#include "request_json.h"

#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
using lumora::test::bodyOf;

// Stands in for the player page: the same signals, and the inputs it was built with.
class FakePlayer : public QObject
{
    Q_OBJECT
public:
    explicit FakePlayer(QVariantMap inputs) : inputs(std::move(inputs)) {}
    QVariantMap inputs;
signals:
    void progress(double position, double duration);
    void next();
    void speedPicked(double speed);
    void subtitlePicked(const QString &language);
};

namespace {

MediaItem item(const QByteArray &json)
{
    return MediaItem::fromJson(boost::json::parse(std::string_view(json.constData(), std::size_t(json.size()))).as_object());
}

const QByteArray kSeries = "{\"id\":7,\"type\":\"series\",\"slug\":\"red-winter\",\"title\":\"Red Winter\","
                           "\"poster_url\":\"http://127.0.0.1:9/p.jpg\",\"is_free\":false,\"episodes\":["
                           "{\"id\":71,\"season\":1,\"episode_number\":1,\"title\":\"One\",\"video_url\":\"http://127.0.0.1:9/71.mp4\",\"intro_end\":30},"
                           "{\"id\":72,\"season\":1,\"episode_number\":2,\"title\":\"Two\",\"video_url\":\"http://127.0.0.1:9/72.mp4\",\"still_url\":\"http://127.0.0.1:9/s72.jpg\"},"
                           "{\"id\":81,\"season\":2,\"episode_number\":1,\"title\":\"Three\"}]}";
const QByteArray kMovie = "{\"id\":12,\"type\":\"movie\",\"slug\":\"north\",\"title\":\"North\",\"is_free\":%1,"
                          "\"video_url\":\"http://127.0.0.1:9/12.mp4\",\"trailer_url\":\"http://127.0.0.1:9/t12.mp4\"}";

QByteArray movie(bool free)
{
    return QByteArray(kMovie).replace("%1", free ? "true" : "false");
}

} // namespace

class DetailPlayTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<LumoraApp> m_root;
    QList<QPointer<FakePlayer>> m_players;
    QList<QObject *> m_closed;
    int m_subscriptionPages = 0;
    // The preferences store of this run, away from the user's own.
    QTemporaryDir m_config;

    static QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }

    void attach(DetailScreenState &state)
    {
        state.setPages({[this](const QVariantMap &inputs) {
                            auto *p = new FakePlayer(inputs);
                            m_players << p;
                            return static_cast<QObject *>(p);
                        },
                        [this](QObject *page) {
                            m_closed << page;
                            page->deleteLater();
                        }});
        AccessGate::instance().setPages({}, [this] { ++m_subscriptionPages; });
    }

    // Pages as above, and the record the page was opened with taken as the full one, with no related titles.
    void attachAsIs(DetailScreenState &state)
    {
        attach(state);
        state.setFetch([](MediaItem s) -> QCoro::Task<MediaItem> { co_return s; },
                       [](MediaItem) -> QCoro::Task<QList<MediaItem>> { co_return {}; });
    }

    void signIn(bool subscribed)
    {
        const QByteArray user = QByteArray("{\"id\":1,\"name\":\"Sara\",\"email\":\"s@example.com\",\"is_subscribed\":")
            + (subscribed ? "true" : "false") + "}";
        m_service->once("POST", api("/auth/login"), FakeResponse::json("{\"token\":\"tk\",\"user\":" + user + "}"));
        QVERIFY(await(holder<AuthProvider>()->login(QStringLiteral("s@example.com"), QStringLiteral("pw"))).ok());
    }

    int requestsTo(const QString &path, const QByteArray &method = "GET") const
    {
        int n = 0;
        for (const FakeRequest &r : m_service->requests())
            n += r.path == path && r.method == method ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SecureStore::setDefaultService(QStringLiteral("lumora-test-detail-play"));
    }

    void init()
    {
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_service->on("POST", api("/auth/logout"), FakeResponse::json("{}"));
        m_service->on("GET", api("/me/continue-watching"), FakeResponse::json("{\"data\":[]}"));
        m_service->on("POST", api("/me/progress"), FakeResponse::json("{}"));
        m_root = std::make_unique<LumoraApp>();
        await(holder<AuthProvider>()->bootstrap());
        if (holder<AuthProvider>()->isAuthenticated())
            await(holder<AuthProvider>()->logout());
        m_players.clear();
        m_closed.clear();
        m_subscriptionPages = 0;
    }

    void cleanup()
    {
        AccessGate::instance().setPages({}, {});
        for (const auto &p : m_players)
            delete p.get();
        m_root.reset();
        m_service.reset();
    }

    // The page shows the summary at once; the full record comes with its related titles, in the service's order.
    void loadsFullRecordThenRelated()
    {
        m_service->on("GET", api("/series/red-winter"), FakeResponse::json("{\"data\":" + kSeries + "}"));
        m_service->on("GET", api("/series/red-winter/related"),
                      FakeResponse::json("{\"data\":[{\"id\":3,\"type\":\"movie\",\"title\":\"B\"},"
                                         "{\"id\":2,\"type\":\"movie\",\"title\":\"A\"}]}"));
        DetailScreenState state;
        state.open(item("{\"id\":7,\"type\":\"series\",\"slug\":\"red-winter\",\"title\":\"Red Winter\"}"));
        QVERIFY(state.loading());
        QCOMPARE(state.item().title(), QStringLiteral("Red Winter"));
        QVERIFY(state.item().episodes().isEmpty());
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.failed());
        QCOMPARE(state.item().episodes().size(), 3);
        QCOMPARE(state.related().size(), 2);
        QCOMPARE(state.related().at(0).title(), QStringLiteral("B"));
        const QList<FakeRequest> requests = m_service->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).path, api("/series/red-winter/related"));
    }

    // Without its related titles the full record is not shown either: the page keeps the summary and can retry.
    void failedLoadKeepsTheSummary()
    {
        m_service->on("GET", api("/movies/north"), FakeResponse::json("{\"data\":" + movie(false) + "}"));
        m_service->once("GET", api("/movies/north/related"), FakeResponse::json("{}", 500));
        DetailScreenState state;
        state.open(item("{\"id\":12,\"type\":\"movie\",\"slug\":\"north\",\"title\":\"Summary\"}"));
        QTRY_VERIFY(!state.loading());
        QVERIFY(state.failed());
        // What failed, in the one wording: the service answered, so it was reached.
        QCOMPARE(state.errorText(), QStringLiteral("Server error (500). Please try again."));
        QCOMPARE(state.item().title(), QStringLiteral("Summary"));
        m_service->on("GET", api("/movies/north/related"), FakeResponse::json("{\"data\":[]}"));
        state.retry();
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.failed());
        QCOMPARE(state.item().title(), QStringLiteral("North"));
    }

    // A page closed while its record is on the way touches nothing when it arrives.
    void closedPageMidLoad()
    {
        m_service->on("GET", api("/movies/north"), FakeResponse::json("{\"data\":" + movie(false) + "}").withDelay(150));
        auto *state = new DetailScreenState;
        state->open(item("{\"id\":12,\"type\":\"movie\",\"slug\":\"north\",\"title\":\"Summary\"}"));
        QVERIFY(m_service->waitForRequests(1));
        delete state;
        // The answer reaches a client whose page is gone (a use after free shows under memcheck).
        QVERIFY(m_service->waitForAnswers(1));
        FakeService::settle();
        QCOMPARE(m_service->requestCount(), 1);
    }

    void gate_data()
    {
        QTest::addColumn<bool>("free");
        QTest::addColumn<int>("account");   // 0 visitor, 1 signed in, 2 subscribed
        QTest::addColumn<bool>("trailer");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<bool>("series"); // the paid series as someone without a plan is given it: no addresses
        QTest::newRow("free, visitor") << true << 0 << false << true << false;
        QTest::newRow("paid, visitor") << false << 0 << false << false << false;
        QTest::newRow("paid, not subscribed") << false << 1 << false << false << false;
        QTest::newRow("paid, subscribed") << false << 2 << false << true << false;
        QTest::newRow("paid trailer, visitor") << false << 0 << true << false << false;
        QTest::newRow("free trailer, visitor") << true << 0 << true << true << false;
        QTest::newRow("paid series without addresses, visitor") << false << 0 << false << false << true;
        QTest::newRow("paid series without addresses, not subscribed") << false << 1 << false << false << true;
    }
    void gate()
    {
        QFETCH(bool, free);
        QFETCH(int, account);
        QFETCH(bool, trailer);
        QFETCH(bool, plays);
        QFETCH(bool, series);
        if (account > 0)
            signIn(account == 2);
        m_service->on("GET", api("/me/progress"), FakeResponse::json("{}"));
        DetailScreenState state;
        attachAsIs(state);
        static const QRegularExpression address(QStringLiteral("\"video_url\":\"[^\"]*\","));
        state.open(series ? item(QString::fromUtf8(kSeries).remove(address).toUtf8()) : item(movie(free)));
        trailer ? state.playTrailer() : state.playMain();
        QTRY_COMPARE(m_players.size() + m_subscriptionPages, 1);
        QCOMPARE(m_players.size(), plays ? 1 : 0);
        QCOMPARE(m_subscriptionPages, plays ? 0 : 1);
    }

    void resume_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("dialogAnswer");    // 1 resume, 0 start over, -1 dismissed; ignored without a dialog
        QTest::addColumn<bool>("asks");
        QTest::addColumn<double>("startSeconds");  // -1: no player at all
        const QByteArray p = "{\"progress\":{\"position\":%1,\"duration\":%2,\"percent\":%3}}";
        auto progress = [&](int pos, int dur, double pct) {
            return QByteArray(p).replace("%1", QByteArray::number(pos)).replace("%2", QByteArray::number(dur)).replace("%3", QByteArray::number(pct));
        };
        QTest::newRow("5 s: too early") << progress(5, 600, 0.01) << 1 << false << 0.0;
        QTest::newRow("6 s: resume") << progress(6, 600, 0.01) << 1 << true << 6.0;
        QTest::newRow("6 s: start over") << progress(6, 600, 0.01) << 0 << true << 0.0;
        QTest::newRow("6 s: dismissed") << progress(6, 600, 0.01) << -1 << true << -1.0;
        QTest::newRow("percent 0.95: finished") << progress(570, 600, 0.95) << 1 << false << 0.0;
        QTest::newRow("duration 0 counts as unfinished") << progress(6, 0, 1.0) << 1 << true << 6.0;
        QTest::newRow("no progress object") << QByteArray("{\"progress\":null}") << 1 << false << 0.0;
    }
    // The resume question, as a table of saved positions; the watched mark is set before it is asked.
    void resume()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, dialogAnswer);
        QFETCH(bool, asks);
        QFETCH(double, startSeconds);
        signIn(true);
        m_service->on("GET", api("/me/progress"), FakeResponse::json(answer));
        DetailScreenState state;
        attachAsIs(state);
        state.open(item(movie(false)));
        QSignalSpy asked(&state, &DetailScreenState::resumeRequested);
        state.playMain();
        QVERIFY(holder<LibraryProvider>()->isWatched(state.item()));
        if (asks) {
            QTRY_COMPARE(asked.size(), 1);
            QVERIFY(m_players.isEmpty());
            state.answerResume(dialogAnswer);
        } else {
            QTRY_COMPARE(m_players.size(), 1);
            QCOMPARE(asked.size(), 0);
        }
        if (startSeconds < 0) {
            QTest::qWait(50);
            QVERIFY(m_players.isEmpty());
            QCOMPARE(requestsTo(api("/me/progress"), "POST"), 0);
            return;
        }
        QCOMPARE(m_players.size(), 1);
        QCOMPARE(m_players.at(0)->inputs.value("startPosition").toDouble(), startSeconds * 1e6);
        // The lookup asked about the whole title.
        const FakeRequest lookup = [&] {
            for (const FakeRequest &r : m_service->requests())
                if (r.path == api("/me/progress"))
                    return r;
            return FakeRequest();
        }();
        QCOMPARE(lookup.query.queryItemValue("media_type"), QStringLiteral("movie"));
        QCOMPARE(lookup.query.queryItemValue("media_id"), QStringLiteral("12"));
        QVERIFY(!lookup.query.hasQueryItem("episode_id"));
    }

    // A lookup that fails starts from the beginning without asking.
    void failedLookupStartsAtZero()
    {
        signIn(true);
        m_service->on("GET", api("/me/progress"), FakeResponse::json("{}", 500));
        DetailScreenState state;
        attach(state);
        state.open(item(movie(false)));
        state.playMain();
        QTRY_COMPARE(m_players.size(), 1);
        QCOMPARE(m_players.at(0)->inputs.value("startPosition").toDouble(), 0.0);
        // A film is no episode: the media controls show its title alone.
        QCOMPARE(m_players.at(0)->inputs.value("title").toString(), QStringLiteral("North"));
        QVERIFY(!m_players.at(0)->inputs.contains("seriesTitle"));
        QVERIFY(!m_players.at(0)->inputs.contains("episodeNumber"));
    }

    // Reports reach the service in whole seconds; the next episode plays at the speed picked, through the same path;
    // closing the player refreshes continue-watching.
    void episodeReportsNextAndRefresh()
    {
        signIn(true);
        m_service->on("GET", api("/me/progress"), FakeResponse::json("{}"));
        DetailScreenState state;
        attachAsIs(state);
        state.open(item(kSeries));
        state.playEpisode(state.item().episodes().at(0));
        QTRY_COMPARE(m_players.size(), 1);
        FakePlayer *first = m_players.at(0);
        QCOMPARE(first->inputs.value("source").toString(), QStringLiteral("http://127.0.0.1:9/71.mp4"));
        QCOMPARE(first->inputs.value("introEnd").toDouble(), 30e6);
        QVERIFY(first->inputs.value("reportsProgress").toBool());
        QVERIFY(first->inputs.value("hasNext").toBool());
        QCOMPARE(first->inputs.value("nextTitle").toString(), QStringLiteral("Two"));
        QCOMPARE(first->inputs.value("nextPosterUrl").toString(), QStringLiteral("http://127.0.0.1:9/s72.jpg"));
        // What the desktop's media controls show: the episode, its series, season and number, the series' poster.
        QCOMPARE(first->inputs.value("title").toString(), QStringLiteral("One"));
        QCOMPARE(first->inputs.value("seriesTitle").toString(), QStringLiteral("Red Winter"));
        QCOMPARE(first->inputs.value("seasonNumber").toInt(), 1);
        QCOMPARE(first->inputs.value("episodeNumber").toInt(), 1);
        QCOMPARE(first->inputs.value("artUrl").toString(), QStringLiteral("http://127.0.0.1:9/p.jpg"));
        QVERIFY(holder<LibraryProvider>()->isEpisodeWatched(71));

        emit first->progress(95.9e6, 600.5e6);
        QTRY_COMPARE(requestsTo(api("/me/progress"), "POST"), 1);
        const json::object body = bodyOf(m_service->lastRequest());
        QCOMPARE(body.at("position").as_int64(), 95);
        QCOMPARE(body.at("duration").as_int64(), 600);
        QCOMPARE(body.at("episode_id").as_int64(), 71);
        QCOMPARE(body.at("media_id").as_int64(), 7);
        QCOMPARE(std::string_view(body.at("media_type").as_string()), "series");

        emit first->speedPicked(1.5);
        emit first->next();
        QCOMPARE(m_closed.size(), 1);
        QTRY_COMPARE(m_players.size(), 2);
        FakePlayer *second = m_players.at(1);
        QCOMPARE(second->inputs.value("source").toString(), QStringLiteral("http://127.0.0.1:9/72.mp4"));
        QCOMPARE(second->inputs.value("initialSpeed").toDouble(), 1.5);
        // The episode after it has no video: no next action.
        QVERIFY(!second->inputs.value("hasNext").toBool());
        QCOMPARE(second->inputs.value("episodeNumber").toInt(), 2);
        QVERIFY(holder<LibraryProvider>()->isEpisodeWatched(72));

        // Closing the players brings continue-watching up to date.
        const int before = requestsTo(api("/me/continue-watching"));
        delete second;
        QTRY_VERIFY(requestsTo(api("/me/continue-watching")) > before);
    }

    void seriesPlayPicksTheEpisode_data()
    {
        QTest::addColumn<QByteArray>("recordProgress");   // the series record's own "progress", or empty
        QTest::addColumn<QByteArray>("continueWatching"); // the "/me/continue-watching" list
        QTest::addColumn<qint64>("episode");
        QTest::addColumn<bool>("inProgress");
        const QByteArray none = "{\"data\":[]}";
        QTest::newRow("nothing watched: the first") << QByteArray() << none << qint64(71) << false;
        QTest::newRow("the record names episode 2") << QByteArray("{\"position\":300,\"duration\":600,\"episode_id\":72}")
                                                    << none << qint64(72) << true;
        QTest::newRow("continue-watching names episode 2")
            << QByteArray() << QByteArray("{\"data\":[{\"id\":7,\"type\":\"series\",\"slug\":\"red-winter\",\"title\":\"Red Winter\","
                                          "\"progress\":{\"position\":300,\"duration\":600,\"episode_id\":72}}]}")
            << qint64(72) << true;
        QTest::newRow("episode 1 finished: the next")
            << QByteArray("{\"position\":590,\"duration\":600,\"episode_id\":71,\"completed\":true}") << none << qint64(72)
            << true;
        QTest::newRow("a whole-title save: the first") << QByteArray("{\"position\":300,\"duration\":600}") << none
                                                       << qint64(71) << false;
    }
    // A series' play button starts the episode the person is on, as an episode card would: the lookup names the
    // episode and the player gets the next episode's inputs.
    void seriesPlayPicksTheEpisode()
    {
        QFETCH(QByteArray, recordProgress);
        QFETCH(QByteArray, continueWatching);
        QFETCH(qint64, episode);
        QFETCH(bool, inProgress);
        m_service->on("GET", api("/me/continue-watching"), FakeResponse::json(continueWatching));
        signIn(true);
        await(holder<LibraryProvider>()->refreshContinueWatching());
        m_service->on("GET", api("/me/progress"), FakeResponse::json("{}"));
        QByteArray series = kSeries;
        if (!recordProgress.isEmpty())
            series.insert(series.size() - 1, ",\"progress\":" + recordProgress);
        DetailScreenState state;
        attachAsIs(state);
        state.open(item(series));
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.mainEpisode().value().id(), episode);
        QCOMPARE(state.mainEpisodeInProgress(), inProgress);
        state.playMain();
        QTRY_COMPARE(m_players.size(), 1);
        QCOMPARE(m_players.at(0)->inputs.value("source").toString(),
                 QStringLiteral("http://127.0.0.1:9/%1.mp4").arg(episode));
        QCOMPARE(m_players.at(0)->inputs.value("hasNext").toBool(), episode == 71);
        QVERIFY(holder<LibraryProvider>()->isEpisodeWatched(episode));
        const FakeRequest lookup = [&] {
            for (const FakeRequest &r : m_service->requests())
                if (r.path == api("/me/progress"))
                    return r;
            return FakeRequest();
        }();
        QCOMPARE(lookup.query.queryItemValue("episode_id"), QString::number(episode));
    }

    // The subtitle language picked in a series' player comes back on its next episode (from the up-next card and
    // from the page) and in the next run; subtitles turned off stay off; a title never given a choice, and a
    // trailer, get the preferred language, and a trailer's choice is not kept.
    void subtitleChoiceFollowsTheSeries()
    {
        PlaybackPreferences &preferences = PlaybackPreferences::instance();
        preferences.setSubtitleLanguage(QStringLiteral("en"));
        signIn(true);
        m_service->on("GET", api("/me/progress"), FakeResponse::json("{}"));
        DetailScreenState state;
        attachAsIs(state);
        // A series nobody chose for yet: the preferred language.
        state.open(item(QByteArray(kSeries).replace("\"id\":7,", "\"id\":8,")));
        state.playEpisode(state.item().episodes().at(0));
        QTRY_COMPARE(m_players.size(), 1);
        const auto language = [this](qsizetype i) { return m_players.at(i)->inputs.value("subtitleLanguage").toString(); };
        QCOMPARE(language(0), QStringLiteral("en"));

        emit m_players.at(0)->subtitlePicked(QStringLiteral("fa"));
        emit m_players.at(0)->next();
        QTRY_COMPARE(m_players.size(), 2);
        QCOMPARE(language(1), QStringLiteral("fa"));
        state.playEpisode(state.item().episodes().at(0));
        QTRY_COMPARE(m_players.size(), 3);
        QCOMPARE(language(2), QStringLiteral("fa"));

        // The next run reads what this one wrote.
        PlaybackPreferences nextRun(QSettings().fileName());
        QCOMPARE(nextRun.subtitleFor(PlaybackPreferences::titleKey(QStringLiteral("series"), 8)), QStringLiteral("fa"));
        QCOMPARE(nextRun.subtitleFor(PlaybackPreferences::titleKey(QStringLiteral("series"), 9)), QStringLiteral("en"));

        // Off is a choice too.
        emit m_players.at(2)->subtitlePicked(QString());
        state.playEpisode(state.item().episodes().at(1));
        QTRY_COMPARE(m_players.size(), 4);
        QCOMPARE(language(3), QString());

        // A movie never watched, and a trailer whose choice is not kept.
        DetailScreenState film;
        attachAsIs(film);
        film.open(item(movie(true).replace("\"id\":12", "\"id\":13")));
        film.playTrailer();
        QTRY_COMPARE(m_players.size(), 5);
        QCOMPARE(language(4), QStringLiteral("en"));
        emit m_players.at(4)->subtitlePicked(QStringLiteral("fa"));
        film.playMain();
        QTRY_COMPARE(m_players.size(), 6);
        QCOMPARE(language(5), QStringLiteral("en"));
        preferences.setSubtitleLanguage(QString());
    }

    // A trailer is never tracked: no mark, no lookup, no reports.
    void trailerIsNeverTracked()
    {
        signIn(true);
        DetailScreenState state;
        attachAsIs(state);
        // A title no other case has played: watched marks stay on the device between cases.
        state.open(item(movie(false).replace("\"id\":12", "\"id\":99")));
        state.playTrailer();
        QTRY_COMPARE(m_players.size(), 1);
        QCOMPARE(m_players.at(0)->inputs.value("title").toString(), QStringLiteral("North — Trailer"));
        QVERIFY(!m_players.at(0)->inputs.value("reportsProgress").toBool());
        emit m_players.at(0)->progress(30e6, 60e6);
        QTest::qWait(50);
        QCOMPARE(requestsTo(api("/me/progress")), 0);
        QCOMPARE(requestsTo(api("/me/progress"), "POST"), 0);
        QVERIFY(!holder<LibraryProvider>()->isWatched(state.item()));
    }

    void formatsPositions()
    {
        QCOMPARE(DetailScreenState::formatPosition(3725), QStringLiteral("1:02:05"));
        QCOMPARE(DetailScreenState::formatPosition(65), QStringLiteral("01:05"));
        QCOMPARE(DetailScreenState::formatPosition(3600), QStringLiteral("1:00:00"));
        QCOMPARE(DetailScreenState::formatPosition(425), QStringLiteral("07:05"));
    }
};

QTEST_GUILESS_MAIN(DetailPlayTest)
#include "detail_play_test.moc"
