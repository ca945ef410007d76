// A subscriber watches: the real program against the real demo service (with its sample clips), driven with the
// mouse and keyboard. A series opens from a home rail, plays, reports its progress to the service, and offers to
// resume when played again; resuming carries on from where it stopped, and the series joins continue-watching.
#include "core/token_store.h"
#include "await.h"
#include "e2e_support.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

using lumora::test::await;
using namespace lumora::e2e;

class WatchE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;

    qint64 m_episodeId = -1; // the series' first episode

    // A series plays as its episode in progress (here its first): the progress is the episode's.
    qint64 savedPosition(qint64 seriesId)
    {
        auto [status, body] = m_run.request("GET", QStringLiteral("/me/progress?media_type=series&media_id=%1&episode_id=%2")
                                                       .arg(seriesId).arg(m_episodeId),
                                            {}, m_token);
        if (status != 200 || !body.is_object())
            return -1;
        const boost::json::value *progress = body.as_object().if_contains("progress");
        if (!progress || !progress->is_object())
            return -1;
        return progress->as_object().at("position").to_number<qint64>();
    }

    // The title page's play button, by name once the page shows.
    bool pressPlay()
    {
        return a11y({QStringLiteral("press"), QStringLiteral("key:common.play")});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        // Signed in before the start, as after any earlier run.
        m_token = m_run.startSignedIn();
        QVERIFY2(!m_token.isEmpty(), m_run.why.constData());
    }

    void cleanupTestCase()
    {
        await(lu::TokenStore::instance().remove());
    }

    void watchesAndResumes()
    {
        // The first series of the home's first rail, where the client draws it: right to left from the start edge.
        const boost::json::array items = m_run.firstRail(m_token);
        QVERIFY2(!items.empty(), "the home's first rail");
        qint64 seriesId = -1;
        int index = 0;
        for (; index < int(items.size()) && index < 8; ++index) {
            if (items[index].at("type") == "series") {
                seriesId = items[index].at("id").as_int64();
                break;
            }
        }
        QVERIFY2(seriesId > 0, "a series among the first rail's visible cards");
        const QString slug = QString::fromStdString(std::string(items[index].at("slug").as_string()));
        const boost::json::object record = m_run.record(QStringLiteral("/series/") + slug, m_token);
        QVERIFY2(!record.empty(), "the series' record");
        m_episodeId = record.at("episodes").as_array().at(0).at("id").as_int64();

        QVERIFY(m_run.startClient());
        // The series' poster by its name ("title, year"), then its page's play button.
        const QString poster = posterName(items[index].as_object());
        QVERIFY2(a11y({QStringLiteral("press"), poster}), qPrintable(poster));
        // The title page is in front (its watchlist toggle shows) and the home's banner, with its own play, is not.
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list")}), "the series page");
        QVERIFY2(a11y({QStringLiteral("gone"), QStringLiteral("key:common.more_info")}), "the home covered");
        m_run.keep(QStringLiteral("detail-series"));
        QVERIFY2(pressPlay(), "the series page's play button");

        // Closed a few seconds in, the player reports where it stopped: in whole seconds, and a resume is offered
        // from past five. Paused first, as the clip is short and the time kept is where the player stops.
        const double played = waitPlayedPast(6);
        QVERIFY2(played > 6, qPrintable(QString::number(played)));
        key(QStringLiteral("space"));
        m_run.keep(QStringLiteral("playing"));
        key(QStringLiteral("Escape"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list"), QStringLiteral("5")}), "the series page after Escape");
        QTRY_VERIFY_WITH_TIMEOUT(savedPosition(seriesId) >= 6, 10000);
        const qint64 stoppedAt = savedPosition(seriesId);

        // Played again: the question, then carrying on from where it stopped.
        QVERIFY2(pressPlay(), "the play button again");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:resume.resume")}), "the resume question");
        m_run.keep(QStringLiteral("resume"));
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:resume.resume")}), "resume");
        // It carried on from there rather than playing there from the start: the position shows up near the stop,
        // or jumps further ahead than the time that passed (the seek once the picture is up).
        QElapsedTimer clock;
        clock.start();
        double lastSeconds = -1;
        qint64 lastAt = 0;
        bool resumed = false;
        while (!resumed && clock.elapsed() < 60000) {
            const double seconds = playerPosition();
            const qint64 at = clock.elapsed();
            if (seconds < 0)
                continue;
            resumed = lastSeconds < 0 ? seconds >= stoppedAt - 1
                                      : (seconds - lastSeconds) - (at - lastAt) / 1000.0 > 2;
            lastSeconds = seconds;
            lastAt = at;
        }
        QVERIFY2(resumed, qPrintable(QStringLiteral("at %1 s, stopped at %2 s").arg(lastSeconds).arg(stoppedAt)));
        key(QStringLiteral("Escape"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list"), QStringLiteral("5")}), "the series page again");
        QTRY_VERIFY_WITH_TIMEOUT(savedPosition(seriesId) >= stoppedAt, 10000);

        // Back home, the series is in progress.
        key(QStringLiteral("Escape"));
        auto [listed, watching] = m_run.request("GET", QStringLiteral("/me/continue-watching"), {}, m_token);
        QCOMPARE(listed, 200);
        bool found = false;
        for (const auto &item : watching.at("data").as_array())
            found = found || item.at("id").as_int64() == seriesId;
        QVERIFY(found);
        // Its card in the home's continue-watching row, brought into view by focus as a keyboard user would.
        const QString title = QString::fromUtf8(items[index].at("title").as_string().c_str());
        QVERIFY2(a11y({QStringLiteral("focus"), title}), "the continue-watching card");
        QVERIFY2(a11y({QStringLiteral("wait"), title}), "the card in view");
        m_run.keep(QStringLiteral("home-library"));
    }
};

QTEST_GUILESS_MAIN(WatchE2eTest)
#include "watch_e2e_test.moc"
