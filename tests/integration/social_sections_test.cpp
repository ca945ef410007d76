// The comments and recommendation sections of a title's page against a loopback service: loading, posting, votes,
// and a visitor sent to sign in.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/holders.h"
#include "core/secure_store.h"
#include "providers/auth_provider.h"
#include "screens/detail/comments_section_state.h"
#include "screens/detail/recommend_section_state.h"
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

    template<typename State>
    void watchSignIn(State &state)
    {
        state.setOpenSignIn([this] { ++m_signInPages; });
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
        QVERIFY(state.loading());
        state.load(title());
        QTRY_VERIFY(!state.loading());
        QCOMPARE(bodies(state), shown);
    }

    // A post goes first in the list and resets the switch; a failed one keeps everything for another try.
    void posting()
    {
        m_service->on("GET", api("/comments"), FakeResponse::json(R"({"data":[{"id":1,"body":"old"}]})"));
        m_service->once("POST", api("/comments"), FakeResponse::json("{}", 500));
        CommentsSectionState state;
        watchSignIn(state);
        state.load(title());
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

    // Votes: a visitor signs in first; an answer sets both the vote and the counts; a failure changes nothing;
    // a second press while one is on its way is ignored, so the state is always one answer's.
    void voting()
    {
        RecommendSectionState state;
        watchSignIn(state);
        state.start(title(R"(,"recommendations":{"total":4,"likes":3,"dislikes":1,"percent":75},"my_recommendation":false)"));
        QCOMPARE(state.stats().percent(), 75);
        QCOMPARE(state.mine(), std::optional<bool>(false));
        // A later record of the same title keeps the values the section started with.
        state.start(title());
        QCOMPARE(state.stats().total(), 4);

        state.vote(true);
        QCOMPARE(m_signInPages, 1);
        QCOMPARE(posts("/recommendations"), 0);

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

        m_service->once("POST", api("/recommendations"), FakeResponse::json("{}", 500));
        state.vote(false);
        QTRY_VERIFY(!state.busy());
        QCOMPARE(state.mine(), std::optional<bool>(true));
        QCOMPARE(state.stats().total(), 5);

        // Withdrawn: no vote at all, and nobody else's either.
        m_service->once("POST", api("/recommendations"),
                        FakeResponse::json(R"({"my_recommendation":null,"recommendations":{"total":0,"percent":80}})"));
        state.vote(true);
        QTRY_VERIFY(!state.busy());
        QCOMPARE(state.mine(), std::nullopt);
        QCOMPARE(state.stats().total(), 0);
    }

    // A title without counts starts at zero with no vote.
    void noVotesYet()
    {
        RecommendSectionState state;
        state.start(title());
        QCOMPARE(state.stats(), RecommendStats());
        QVERIFY(!state.property("mine").isValid());
    }
};

QTEST_GUILESS_MAIN(SocialSectionsTest)
#include "social_sections_test.moc"
