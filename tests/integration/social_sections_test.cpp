// The comments and recommendation sections of a title's page against a loopback service: loading, posting, votes,
// and a visitor sent to sign in.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/holders.h"
#include "core/secure_store.h"
#include "providers/auth_provider.h"
#include "screens/detail/comments_section_state.h"
#include "screens/detail/recommend_section_state.h"
#include "services/social_api.h"
#include "screens/shell/access_gate.h"
#include "await.h"
#include "fake_service.h"

#include <QSignalSpy>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

QVariant title(const char *extra = "")
{
    const std::string json = std::string(R"({"id":42,"type":"movie","title":"T")") + extra + "}";
    return QVariant::fromValue(MediaItem::fromJson(boost::json::parse(json).as_object()));
}

QStringList bodies(const CommentsSectionState &state)
{
    QStringList out;
    for (const Comment &c : state.comments())
        out << c.body();
    return out;
}

} // namespace

class SocialSectionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<LumoraApp> m_root;
    int m_signInPages = 0;

    static QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }

    int posts(const char *path) const
    {
        int n = 0;
        for (const FakeRequest &r : m_service->requests())
            n += r.method == "POST" && r.path == api(path) ? 1 : 0;
        return n;
    }

    void signIn()
    {
        m_service->once("POST", api("/auth/login"),
                        FakeResponse::json(R"({"token":"tk","user":{"id":1,"name":"Sara","email":"s@example.com"}})"));
        QVERIFY(await(holder<AuthProvider>()->login(QStringLiteral("s@example.com"), QStringLiteral("pw"))).ok());
    }

    // The gate sends visitors here instead of to a real page.
    template<typename State>
    void watchSignIn(State &)
    {
        AccessGate::instance().setPages([this] { ++m_signInPages; }, [] {});
    }

private slots:
    void initTestCase()
    {
        SecureStore::setDefaultService(QStringLiteral("lumora-test-social-sections"));
    }

    void init()
    {
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_service->on("POST", api("/auth/logout"), FakeResponse::json("{}"));
        m_root = std::make_unique<LumoraApp>();
        await(holder<AuthProvider>()->bootstrap());
        if (holder<AuthProvider>()->isAuthenticated())
            await(holder<AuthProvider>()->logout());
        m_signInPages = 0;
    }

    void cleanup()
    {
        AccessGate::instance().setPages({}, {});
        if (holder<AuthProvider>()->isAuthenticated())
            await(holder<AuthProvider>()->logout());
        m_root.reset();
    }

    void commentsLoad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("list") << 200 << QByteArray(R"({"data":[{"id":2,"body":"new"},{"id":1,"body":"old"}]})")
                              << QStringList{"new", "old"};
        QTest::newRow("empty") << 200 << QByteArray(R"({"data":[]})") << QStringList{};
        QTest::newRow("failure") << 500 << QByteArray("{}") << QStringList{};
    }
    void commentsLoad()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, shown);
        m_service->on("GET", api("/comments"), FakeResponse::json(answer, status));
        CommentsSectionState state;
        state.open(title());
        QVERIFY(state.loading());
        QTRY_VERIFY(!state.loading());
        QCOMPARE(bodies(state), shown);
        // A failure is said, with a retry; "no comments yet" needs an answer.
        QCOMPARE(state.failed(), status != 200);
        QCOMPARE(state.loaded(), status == 200);
        if (status != 200)
            QCOMPARE(state.errorText(), QStringLiteral("Server error (500). Please try again."));
    }

    // A post goes first in the list and resets the switch; a failed one keeps everything for another try.
    void posting()
    {
        m_service->on("GET", api("/comments"), FakeResponse::json(R"({"data":[{"id":1,"body":"old"}]})"));
        m_service->once("POST", api("/comments"), FakeResponse::json("{}", 500));
        CommentsSectionState state;
        watchSignIn(state);
        state.open(title());
        QTRY_VERIFY(!state.loading());
        QSignalSpy sent(&state, &CommentsSectionState::sent);

        // Blank text sends nothing, signed in or not.
        state.send(QStringLiteral("  \n\t "));
        // A visitor goes to sign in; nothing is sent.
        state.send(QStringLiteral("hello"));
        QCOMPARE(m_signInPages, 1);
        QCOMPARE(posts("/comments"), 0);

        signIn();
        state.setSpoiler(true);
        state.send(QStringLiteral("  first try  "));
        QVERIFY(state.sending());
        QTRY_VERIFY(!state.sending());
        QCOMPARE(bodies(state), QStringList{"old"});
        QVERIFY(state.spoiler());
        QCOMPARE(sent.size(), 0);

        m_service->once("POST", api("/comments"),
                        FakeResponse::json(R"({"data":{"id":5,"body":"first try","is_spoiler":true,"user":{"name":"Sara"}}})"));
        state.send(QStringLiteral("  first try  "));
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(bodies(state), (QStringList{"first try", "old"}));
        QVERIFY(state.comments().first().isSpoiler());
        QVERIFY(!state.spoiler());
        QVERIFY(!state.sending());
        QCOMPARE(posts("/comments"), 2);
        QCOMPARE(m_signInPages, 1);
    }

    // The paths of one vote, from a title that counts four with a dislike of one's own. `mine` is -1 for no vote.
    void voting_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("press");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("mine");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("signInPages");
        const QByteArray none;
        QTest::newRow("visitor goes to sign in") << false << true << 0 << none << 0 << 4 << 75 << 1;
        QTest::newRow("like answered")
            << true << true << 200
            << QByteArray(R"({"my_recommendation":true,"recommendations":{"total":5,"likes":4,"dislikes":1,"percent":80}})")
            << 1 << 5 << 80 << 0;
        QTest::newRow("dislike answered")
            << true << false << 200
            << QByteArray(R"({"my_recommendation":false,"recommendations":{"total":4,"likes":2,"dislikes":2,"percent":50}})")
            << 0 << 4 << 50 << 0;
        QTest::newRow("withdrawn: no vote at all")
            << true << false << 200 << QByteArray(R"({"my_recommendation":null,"recommendations":{"total":3,"percent":100}})")
            << -1 << 3 << 100 << 0;
        QTest::newRow("server error changes nothing") << true << true << 500 << QByteArray("{}") << 0 << 4 << 75 << 0;
        QTest::newRow("answer without counts changes nothing")
            << true << true << 200 << QByteArray(R"({"my_recommendation":true})") << 0 << 4 << 75 << 0;
        QTest::newRow("counts of the wrong kind change nothing")
            << true << true << 200 << QByteArray(R"({"my_recommendation":true,"recommendations":[1,2]})") << 0 << 4 << 75 << 0;
        QTest::newRow("signed out on the way") << true << true << 401 << QByteArray(R"({"message":"x"})") << 0 << 4 << 75 << 0;
    }
    void voting()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, press);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(int, mine);
        QFETCH(int, total);
        QFETCH(int, percent);
        QFETCH(int, signInPages);

        RecommendSectionState state;
        watchSignIn(state);
        state.start(title(R"(,"recommendations":{"total":4,"likes":3,"dislikes":1,"percent":75},"my_recommendation":false)"));
        if (signedIn)
            signIn();
        if (!answer.isEmpty())
            m_service->once("POST", api("/recommendations"), FakeResponse::json(answer, status));
        state.vote(press);
        QTRY_VERIFY(!state.busy());
        const std::optional<bool> expected = mine < 0 ? std::nullopt : std::optional<bool>(mine == 1);
        QCOMPARE(state.mine(), expected);
        QCOMPARE(state.stats().total(), total);
        QCOMPARE(state.stats().percent(), percent);
        QCOMPARE(m_signInPages, signInPages);
        QCOMPARE(posts("/recommendations"), signedIn ? 1 : 0);
    }

    // Pressed twice quickly: the second press is ignored while the first is on its way, so the state is the one
    // answer's and never a mix of two. A later record of the same title keeps the values the section holds.
    void votePressedTwice()
    {
        RecommendSectionState state;
        state.start(title(R"(,"recommendations":{"total":4,"likes":3,"dislikes":1,"percent":75},"my_recommendation":false)"));
        signIn();
        m_service->once("POST", api("/recommendations"),
                        FakeResponse::json(R"({"my_recommendation":true,"recommendations":{"total":5,"likes":4,"dislikes":1,"percent":80}})")
                            .withDelay(300));
        state.vote(true);
        state.vote(false);
        QVERIFY(state.busy());
        QTRY_VERIFY(!state.busy());
        QCOMPARE(posts("/recommendations"), 1);
        QCOMPARE(state.mine(), std::optional<bool>(true));
        QCOMPARE(state.stats().percent(), 80);
        state.start(title());
        QCOMPARE(state.stats().total(), 5);
        QCOMPARE(state.mine(), std::optional<bool>(true));
    }

    // A page closed while its sections wait: the answers arrive for sections that are gone and touch nothing of them.
    void sectionsClosedMidRequest()
    {
        signIn();
        m_service->on("GET", api("/comments"), FakeResponse::json(R"({"data":[{"id":1,"body":"old"}]})").withDelay(150));
        m_service->on("POST", api("/comments"), FakeResponse::json(R"({"data":{"id":5,"body":"b"}})").withDelay(150));
        m_service->on("POST", api("/recommendations"),
                      FakeResponse::json(R"({"my_recommendation":true,"recommendations":{"total":1,"percent":100}})").withDelay(150));
        auto comments = std::make_unique<CommentsSectionState>();
        auto recommend = std::make_unique<RecommendSectionState>();
        comments->open(title());
        comments->send(QStringLiteral("b"));
        recommend->start(title());
        recommend->vote(true);
        QVERIFY(m_service->waitForRequests(4));
        comments.reset();
        recommend.reset();
        // A later answer that waits longer than all three: once it is in, theirs have been delivered.
        m_service->once("GET", api("/comments"), FakeResponse::json(R"({"data":[]})").withDelay(400));
        SocialApi api;
        QVERIFY(await(api.comments(title().value<MediaItem>())).isEmpty());
        QTest::qWait(50);
    }

    // A title without counts starts at zero with no vote.
    void noVotesYet()
    {
        RecommendSectionState state;
        state.start(title());
        QCOMPARE(state.stats(), RecommendStats());
        QVERIFY(!state.property("mine").isValid());
    }

    // The page opens from a list's short record; the title's own record brings the service's counts at once, and
    // another title's record, or one without counts, changes nothing.
    void theTitlesOwnRecordBringsItsCounts()
    {
        RecommendSectionState state;
        // The page's state has no record yet: an empty one is no title.
        state.start(QVariant::fromValue(MediaItem()));
        state.start(title());
        QCOMPARE(state.stats().total(), 0);
        state.start(title(R"(,"recommendations":{"total":340,"likes":300,"dislikes":40,"percent":88},"my_recommendation":true)"));
        QCOMPARE(state.stats().total(), 340);
        QCOMPARE(state.stats().percent(), 88);
        QCOMPARE(state.mine(), std::optional<bool>(true));
        state.start(title());
        QCOMPARE(state.stats().total(), 340);
        const std::string other = R"({"id":43,"type":"movie","title":"U","recommendations":{"total":1,"likes":1,"dislikes":0,"percent":100}})";
        state.start(QVariant::fromValue(MediaItem::fromJson(boost::json::parse(other).as_object())));
        QCOMPARE(state.stats().total(), 340);

        // The vote goes for the title, never for the empty record the page started with.
        signIn();
        m_service->once("POST", api("/recommendations"),
                        FakeResponse::json(R"({"my_recommendation":true,"recommendations":{"total":341,"likes":301,"dislikes":40,"percent":88}})"));
        state.vote(true);
        QTRY_VERIFY(!state.busy());
        QCOMPARE(m_service->lastRequest().body, QByteArray(R"({"media_type":"movie","media_id":42,"recommends":true})"));
    }
};

QTEST_GUILESS_MAIN(SocialSectionsTest)
#include "social_sections_test.moc"
