// A person's page against a loopback service: what the cast tile handed over shows at once and stays when the
// service gives less, a failure offers a retry, and a retry that succeeds shows the titles.
#include "core/api_client.h"
#include "screens/actor/actor_screen_state.h"
#include "fake_service.h"

#include <QTest>

#include <memory>

using namespace lu;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

// Two titles of different types, so the "full" row expects a count of 2. The photo address is
// compared as text.
const QByteArray kFull = R"({"actor":{"id":7,"name":"Leila","photo_url":"http://127.0.0.1:9/l.jpg","bio":"Born in Tabriz."},)"
                         R"("titles":[{"id":1,"type":"movie","title":"A"},{"id":2,"type":"series","title":"B"}]})";

} // namespace

class ActorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    // Joins the /api/v1 base set in init() with the id 7 that the tests pass to open(); all three
    // have to change together.
    static QString path() { return QStringLiteral("/api/v1/actors/7"); }

private slots:
    // Qt Test runs this before each test function and each data row. The new service starts
    // without the previous test's routes, and the shared ApiClient instance has to be pointed at
    // it before a state is opened.
    void init()
    {
        m_service = std::make_unique<FakeService>();
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
    }

    void loads_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("bio");
        QTest::addColumn<int>("titles");
        QTest::newRow("full") << kFull
                              << QStringLiteral("Leila") << QStringLiteral("http://127.0.0.1:9/l.jpg") << QStringLiteral("Born in Tabriz.") << 2;
        // The answer has no photo_url, an empty name and a bio of white space only. Name and photo
        // therefore stay as open() received them, while the bio, which open() is not given, must
        // come out empty.
        QTest::newRow("empty name and blank bio keep the tile's") << QByteArray(R"({"actor":{"id":7,"name":"","bio":"  \n "},"titles":[]})")
                                                                  << QStringLiteral("Given") << QStringLiteral("http://127.0.0.1:9/given.jpg") << QString() << 0;
    }
    void loads()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, name);
        QFETCH(QString, photo);
        QFETCH(QString, bio);
        QFETCH(int, titles);
        m_service->on("GET", path(), FakeResponse::json(answer));
        ActorScreenState state;
        state.open(7, QStringLiteral("Given"), QStringLiteral("http://127.0.0.1:9/given.jpg"));
        // Checked before the event loop runs again, so no answer can have been handled yet: the
        // name seen here can only come from open(). QTRY_VERIFY then runs the loop until the load
        // ends.
        QVERIFY(state.loading());
        QCOMPARE(state.name(), QStringLiteral("Given"));
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.failed());
        QCOMPARE(state.name(), name);
        QCOMPARE(state.photoUrl(), photo);
        QCOMPARE(state.bio(), bio);
        QCOMPARE(state.titles().size(), titles);
    }

    void failureThenRetry()
    {
        // The one-time 500 is meant for the first load and the standing answer for the retry. Both
        // are registered before open(), so the retry cannot meet a missing route.
        m_service->once("GET", path(), FakeResponse::json("{}", 500));
        m_service->on("GET", path(), FakeResponse::json(R"({"actor":{"id":7,"name":"Leila"},"titles":[{"id":1,"type":"movie","title":"A"}]})"));
        ActorScreenState state;
        state.open(7, QStringLiteral("Given"), {});
        QTRY_VERIFY(state.failed());
        // A failed state is neither loading nor loaded; retry() below must clear the failure and
        // set loading at once, before its answer arrives.
        QVERIFY(!state.loading() && !state.loaded());
        QVERIFY(!state.errorText().isEmpty());
        // The header still has what the tile handed over.
        QCOMPARE(state.name(), QStringLiteral("Given"));
        state.retry();
        QVERIFY(state.loading());
        QVERIFY(!state.failed());
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.failed());
        QCOMPARE(state.name(), QStringLiteral("Leila"));
        QCOMPARE(state.titles().size(), 1);
    }

    // A retry pressed while the first load is still on its way: the older answer, arriving last, is not shown.
    void olderAnswerArrivingLastIsDropped()
    {
        // The first request is held for 600 ms and the retry is answered without delay, so "New"
        // arrives before "Old" although it was asked for later.
        m_service->once("GET", path(), FakeResponse::json(R"({"actor":{"id":7,"name":"Old"},"titles":[]})").withDelay(600));
        m_service->on("GET", path(), FakeResponse::json(R"({"actor":{"id":7,"name":"New"},"titles":[]})"));
        ActorScreenState state;
        state.open(7, QStringLiteral("Given"), {});
        state.retry();
        QTRY_COMPARE(state.name(), QStringLiteral("New"));
        // Without waiting for both answers and letting the client handle them, the last comparison
        // would pass simply because "Old" had not arrived yet.
        QVERIFY(m_service->waitForAnswers(2));
        FakeService::settle();
        QCOMPARE(state.name(), QStringLiteral("New"));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ActorTest)
#include "actor_test.moc"
