// Comments and votes against a loopback service: what a comment list reads from untidy records, what a post and a
// vote send, and what their answers become.
#include "core/api_client.h"
#include "services/social_api.h"
#include "await.h"
#include "fake_service.h"
#include "request_json.h"

#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::bodyOf;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
using lumora::test::keysOf;

namespace {

// A series to hang comments and votes on. It goes through fromJson like a record from the service,
// so series(42) is parsed from {"id":42,"type":"series","title":"S"}, and its type and id are what
// the tests later look for as media_type and media_id.
MediaItem series(qint64 id)
{
    return MediaItem::fromJson(boost::json::parse(QStringLiteral("{\"id\":%1,\"type\":\"series\",\"title\":\"S\"}")
                                                      .arg(id)
                                                      .toStdString())
                                   .as_object());
}

} // namespace

// Each test registers a canned answer, waits for one SocialApi call to finish, then checks the
// parsed result and, where it matters, the request that the service recorded.
class SocialApiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    static QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }

private slots:
    // Qt Test runs this before each test function and again before each data row, so recorded
    // requests and routes do not carry over.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        // ApiClient is shared by the whole process, so it must be pointed at the new service each
        // time, before a test makes its first call.
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
    }

    // Authors the service does not name are "User"; an empty name stays empty; non-objects are left out.
    void commentsReadWhatTheServiceSends()
    {
        m_service->on("GET", api("/comments"), FakeResponse::json(R"({"data":[
            {"id":1,"body":"<b>bold</b> & more","is_spoiler":true,"user":{"name":"Sara"},"created_at":"2026-01-02T10:00:00Z"},
            {"id":2,"body":null,"is_spoiler":null},
            {"id":3,"body":"x","user":{"name":""}},
            {"id":4,"body":"y","user":"ghost"},
            7, null, "text"
        ]})"));
        // The temporary SocialApi lives until the end of the full expression, which keeps it alive
        // for the whole wait.
        const QList<Comment> got = await(SocialApi().comments(series(42)));
        // Seven entries go in and the last three are not objects, so four remain, in the order
        // sent. A mismatch returns from the test here, before the indexing below could run past
        // the end.
        QCOMPARE(got.size(), 4);
        QCOMPARE(got[0].body(), QStringLiteral("<b>bold</b> & more"));
        QVERIFY(got[0].isSpoiler());
        QCOMPARE(got[0].name(), QStringLiteral("Sara"));
        // A null and an empty QString compare equal, so this accepts either for the null body.
        QCOMPARE(got[1].body(), QString());
        QVERIFY(!got[1].isSpoiler());
        QCOMPARE(got[1].name(), QStringLiteral("User"));
        QCOMPARE(got[2].name(), QString());
        QCOMPARE(got[3].name(), QStringLiteral("User"));
        const auto asked = m_service->requests().last().query;
        QCOMPARE(asked.queryItemValue(QStringLiteral("media_type")), QStringLiteral("series"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("media_id")), QStringLiteral("42"));
        // The call names no page, so the first one is asked for explicitly.
        QCOMPARE(asked.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    }

    // One bad record fails the whole list, unlike the non-objects above, which are skipped. A null
    // is_spoiler was accepted there, but a text is not.
    void brokenCommentFailsTheList_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no id") << QByteArray(R"({"data":[{"body":"x"}]})");
        QTest::newRow("date not a text") << QByteArray(R"({"data":[{"id":1,"created_at":5}]})");
        QTest::newRow("spoiler not a bool") << QByteArray(R"({"data":[{"id":1,"is_spoiler":"yes"}]})");
    }
    void brokenCommentFailsTheList()
    {
        QFETCH(QByteArray, answer);
        m_service->on("GET", api("/comments"), FakeResponse::json(answer));
        QVERIFY_THROWS_EXCEPTION(std::exception, await(SocialApi().comments(series(1))));
    }

    void postSendsTheCommentAndReadsTheCreatedOne()
    {
        m_service->on("POST", api("/comments"),
                      FakeResponse::json(R"({"data":{"id":9,"body":"سلام world","is_spoiler":true,"user":{"name":"Ali"}}})"));
        const Comment made = await(SocialApi().postComment(series(42), QString::fromUtf8("سلام world"), true));
        QCOMPARE(made.body(), QString::fromUtf8("سلام world"));
        QCOMPARE(made.name(), QStringLiteral("Ali"));
        const auto sent = bodyOf(m_service->requests().last());
        // List comparison includes order, so the keys must be sent in exactly this sequence.
        QCOMPARE(keysOf(sent), (QStringList{"media_type", "media_id", "body", "is_spoiler"}));
        // as_int64 throws for a text, so the id has to travel as a JSON number here, while in the
        // comments query it is text.
        QCOMPARE(sent.at("media_id").as_int64(), 42);
        QCOMPARE(sent.at("body").as_string(), "سلام world");
        QVERIFY(sent.at("is_spoiler").as_bool());

        // An answer without the created comment is a failure, not an empty comment.
        m_service->on("POST", api("/comments"), FakeResponse::json(R"({"data":null})"));
        // This relies on the second route for the same method and path taking over from the first.
        QVERIFY_THROWS_EXCEPTION(std::exception, await(SocialApi().postComment(series(42), QStringLiteral("x"), false)));
    }

    void voteAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Three states in one int, because a withdrawn vote and a vote against must stay distinct.
        QTest::addColumn<int>("mine");    // -1 none, 0 false, 1 true
        QTest::addColumn<int>("percent");
        QTest::newRow("recommends") << QByteArray(R"({"my_recommendation":true,"recommendations":{"total":4,"likes":3,"dislikes":1,"percent":75}})") << 1 << 75;
        QTest::newRow("does not") << QByteArray(R"({"my_recommendation":false,"recommendations":{"total":1,"percent":0}})") << 0 << 0;
        QTest::newRow("vote withdrawn") << QByteArray(R"({"my_recommendation":null,"recommendations":{}})") << -1 << 0;
        // The fraction is cut off, not rounded: 50.7 becomes 50, where rounding would give 51.
        QTest::newRow("no vote key") << QByteArray(R"({"recommendations":{"total":2,"percent":50.7}})") << -1 << 50;
    }
    void voteAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, mine);
        QFETCH(int, percent);
        m_service->on("POST", api("/recommendations"), FakeResponse::json(answer));
        // Every row sends false. The "recommends" row still expects true, which shows that the
        // result comes from the answer and not from the vote sent.
        const RecommendResult got = await(SocialApi().recommend(series(7), false));
        QCOMPARE(got.myRecommendation.has_value(), mine >= 0);
        // With no vote the optional is empty and must not be dereferenced.
        if (mine >= 0)
            QCOMPARE(*got.myRecommendation, mine == 1);
        QCOMPARE(got.recommendations.percent(), percent);
        const auto sent = bodyOf(m_service->requests().last());
        QCOMPARE(keysOf(sent), (QStringList{"media_type", "media_id", "recommends"}));
        QVERIFY(!sent.at("recommends").as_bool());
    }

    // Without the counts the answer cannot be shown: it fails and changes nothing.
    void voteAnswerWithoutCountsFails()
    {
        m_service->on("POST", api("/recommendations"), FakeResponse::json(R"({"my_recommendation":true})"));
        QVERIFY_THROWS_EXCEPTION(std::exception, await(SocialApi().recommend(series(7), true)));
    }
};

QTEST_GUILESS_MAIN(SocialApiTest)
#include "social_api_test.moc"
