// The desktop's media controls on the real program against the demo service: a subscriber plays an episode and a film
// and drives them from a terminal with playerctl, as a desktop's media keys would (MPRIS on the session bus); the
// program's name goes with the player. Turned off in the account's playback preferences, the name is never taken, in
// that run and in the next one.
#include "core/token_store.h"
#include "await.h"
#include "e2e_support.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

using lumora::test::await;
using namespace lumora::e2e;

class MprisE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;
    // Cards of the home's first rail by their accessible names ("title, year"): a series and a film.
    QString m_seriesPoster;
    QString m_moviePoster;
    QString m_seriesTitle;
    QString m_episodeTitle;  // the series' first episode, which its play button starts
    QString m_movieTitle;

    static QString playerctl(const QStringList &args)
    {
        return output(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("lumora")} + args)
            .trimmed();
    }
    // Whether playerctl sees the program among the desktop's players.
    static bool listed()
    {
        const QStringList players = output(QStringLiteral("playerctl"), {QStringLiteral("-l")}).split(QLatin1Char('\n'));
        for (const QString &player : players)
            if (player == QLatin1String("lumora") || player.startsWith(QLatin1String("lumora.")))
                return true;
        return false;
    }
    static double position()
    {
        bool ok = false;
        const double seconds = playerctl({QStringLiteral("position")}).toDouble(&ok);
        return ok ? seconds : -1;
    }

    // The player closed with Escape, then the title's page: back where the tabs are.
    bool close()
    {
        key(QStringLiteral("Escape"));
        if (!a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list"), QStringLiteral("5")}))
            return false;
        return leaveTitle();
    }
    bool leaveTitle()
    {
        key(QStringLiteral("Escape"));
        return a11y({QStringLiteral("gone"), QStringLiteral("key:home.my_list"), QStringLiteral("5")});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session (scripts/test provides one)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty(), "playerctl: run scripts/setup");
        m_token = m_run.startSignedIn();
        QVERIFY2(!m_token.isEmpty(), m_run.why.constData());

        // The first series and the first film among the home's first rail's visible cards.
        const boost::json::array items = m_run.firstRail(m_token);
        QVERIFY2(!items.empty(), "the home's first rail");
        QString seriesSlug;
        for (int i = 0; i < int(items.size()) && i < 8; ++i) {
            const boost::json::object &item = items[i].as_object();
            const QString poster = posterName(item);
            const QString title = QString::fromUtf8(item.at("title").as_string().c_str());
            if (item.at("type") == "series" && m_seriesPoster.isEmpty()) {
                m_seriesPoster = poster;
                seriesSlug = QString::fromUtf8(item.at("slug").as_string().c_str());
            } else if (item.at("type") == "movie" && m_moviePoster.isEmpty()) {
                m_moviePoster = poster;
                m_movieTitle = title;
            }
        }
        QVERIFY2(!m_seriesPoster.isEmpty() && !m_moviePoster.isEmpty(), "a series and a film in the first rail");
        const boost::json::object record = m_run.record(QStringLiteral("/series/") + seriesSlug, m_token);
        QVERIFY2(!record.empty(), "the series' record");
        m_seriesTitle = QString::fromUtf8(record.at("title").as_string().c_str());
        m_episodeTitle = QString::fromUtf8(record.at("episodes").as_array().at(0).at("title").as_string().c_str());
        QVERIFY(m_run.startClient());
    }

    void cleanupTestCase()
    {
        await(lu::TokenStore::instance().remove());
    }

    // An episode as the desktop shows it. (The sample episodes are short and go on to the next one by themselves:
    // this is read at once.)
    void showsAnEpisode()
    {
        // Nothing plays: no player on the bus.
        QVERIFY(!listed());
        QVERIFY2(playFromHome(m_seriesPoster), "the series playing");
        QVERIFY(listed());
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), m_episodeTitle);
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:album")}), m_seriesTitle);
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:trackNumber")}), QStringLiteral("1"));
        m_run.keep(QStringLiteral("mpris-episode"));
        // The player closed, the program leaves the desktop's players.
        QVERIFY2(close(), "the series page, then home");
        QTRY_VERIFY_WITH_TIMEOUT(!listed(), 10000);
    }

    // A film driven from the desktop: pause, a position, play.
    void drivenFromTheDesktop()
    {
        QVERIFY2(playFromHome(m_moviePoster), "the film playing");
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 5000);
        // Paused from the desktop, the picture stops.
        QCOMPARE(playerctl({QStringLiteral("pause")}), QString());
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 5000);
        const double pausedAt = position();
        QVERIFY2(pausedAt > 1, qPrintable(playerctl({QStringLiteral("position")})));
        QTest::qWait(1500);
        QVERIFY(std::abs(position() - pausedAt) < 0.1);
        m_run.keep(QStringLiteral("mpris-paused"));

        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), m_movieTitle);
        QVERIFY(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:album")}).isEmpty());
        QVERIFY(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toLongLong() > 5'000'000);
        QVERIFY(!playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")}).isEmpty());

        // Moved to 6 s; the page's seek bar follows.
        QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("6")}), QString());
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(position() - 6) < 0.3, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(playerPosition() - 6) < 1, 5000);
        // And played on from there.
        QCOMPARE(playerctl({QStringLiteral("play")}), QString());
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(position() > 6.5, 10000);
        QCOMPARE(playerctl({QStringLiteral("play-pause")}), QString());
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 5000);
        // Stop closes the player, and the name goes with it.
        QCOMPARE(playerctl({QStringLiteral("stop")}), QString());
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list"), QStringLiteral("10")}), "the film's page");
        QTRY_VERIFY_WITH_TIMEOUT(!listed(), 10000);
        QVERIFY(leaveTitle());
    }

    void turnedOffNeverTakesTheName()
    {
        // The account's playback preferences: the media controls' switch.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.account")}), "the account tab");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:settings.playback")}), "the playback preferences");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:settings.media_controls")}), "the switch");
        QTest::qWait(500);
        m_run.keep(QStringLiteral("mpris-preferences"));
        // Kept with the other local preferences.
        QTRY_VERIFY_WITH_TIMEOUT(everyFileUnder(m_run.home() + QStringLiteral("/.config")).contains("mediaControls=false"),
                                 5000);
        key(QStringLiteral("Escape"));

        QVERIFY2(playFromHome(m_moviePoster), "the film playing");
        QVERIFY(!listed());
        QVERIFY2(close(), "the film's page, then home");

        // The next run remembers it.
        m_run.client.terminate();
        QVERIFY(m_run.client.waitForFinished(20000));
        m_run.client.readAll();
        QVERIFY(m_run.startClient());
        QVERIFY2(playFromHome(m_moviePoster), "the film playing in the next run");
        QVERIFY(!listed());
        m_run.keep(QStringLiteral("mpris-off"));
        QVERIFY2(close(), "the film's page, then home");
    }
};

QTEST_GUILESS_MAIN(MprisE2eTest)
#include "mpris_e2e_test.moc"
