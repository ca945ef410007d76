// The small player on the real program against the demo service: from a playing film, its button and its key shrink
// the one window to a small frameless video in a corner of the screen, above another program's window, with play or
// pause and the way back; coming back restores the window's place and size exactly.
#include "core/token_store.h"
#include "await.h"
#include "e2e_support.h"

#include <QElapsedTimer>
#include <QRect>
#include <QTest>

#include <cmath>

using lumora::test::await;
using namespace lumora::e2e;

class MiniPlayerE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;
    QString m_moviePoster;
    QProcess m_other;  // another program's window, under the small player

    static QString windowId()
    {
        return output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Lumora$")})
            .section(QLatin1Char('\n'), 0, 0)
            .trimmed();
    }

    // Where the window is on the screen.
    static QRect geometry()
    {
        const QString out = output(QStringLiteral("xdotool"),
                                   {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId()});
        QHash<QString, int> v;
        for (const QString &line : out.split(QLatin1Char('\n')))
            v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        return {v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")), v.value(QStringLiteral("WIDTH")),
                v.value(QStringLiteral("HEIGHT"))};
    }

    static QSize screenSize()
    {
        const QStringList wh = output(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).trimmed().split(QLatin1Char(' '));
        return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
    }

    // A small window in the screen's bottom corner on the reading direction's start side (Persian: the left).
    static bool isSmallInTheCorner(const QRect &r)
    {
        const QSize screen = screenSize();
        return r.width() < screen.width() / 2 && r.height() < screen.height() / 2 && r.x() < screen.width() / 4
            && r.bottom() > screen.height() * 3 / 4;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        m_token = m_run.startSignedIn();
        QVERIFY2(!m_token.isEmpty(), m_run.why.constData());
        for (const auto &value : m_run.firstRail(m_token)) {
            const boost::json::object &item = value.as_object();
            if (item.at("type") != "movie")
                continue;
            m_moviePoster = posterName(item);
            break;
        }
        QVERIFY(!m_moviePoster.isEmpty());
        // Another program's window across the screen, opened first: the small player shows over it.
        m_other.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("1900x1050+0+0"),
                                                   QStringLiteral("Another program's window")});
        QVERIFY(m_other.waitForStarted(10000));
        QVERIFY(m_run.startClient());
    }

    void cleanupTestCase()
    {
        m_other.kill();
        m_other.waitForFinished(5000);
        await(lu::TokenStore::instance().remove());
    }

    void shrinksAndComesBack()
    {
        QVERIFY2(a11y({QStringLiteral("press"), m_moviePoster}), "the film's card");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list")}), "the film's page");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:common.play")}), "the play button");
        QVERIFY(waitPlayedPast(1) > 1);
        // The sample film lasts ten seconds: paused while the window changes.
        key(QStringLiteral("space"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:common.play"), QStringLiteral("10")}), "paused");
        const QRect before = geometry();
        QVERIFY(before.width() > 600);

        // The player's button.
        pointAt(300, 300);
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:player.mini_player")}), "the small player's button");
        QTRY_VERIFY_WITH_TIMEOUT(isSmallInTheCorner(geometry()), 10000);
        // Its play and pause, by name as a screen reader finds them, shown while the pointer is on the video.
        pointAt(40, 40);
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:player.leave_mini_player"), QStringLiteral("10")}),
                 "the way back");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:common.play")}), "play in the small player");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:player.pause"), QStringLiteral("10")}), "playing");
        const double playingFrom = playerPosition();
        QVERIFY(waitPlayedPast(playingFrom + 0.5, 10000) > playingFrom + 0.5);
        m_run.keep(QStringLiteral("mini-player"));
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:player.pause")}), "pause in the small player");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:common.play"), QStringLiteral("10")}), "paused again");
        const double pausedAt = playerPosition();
        QTest::qWait(500);
        QVERIFY(std::abs(playerPosition() - pausedAt) < 0.2);

        // Back to where the window was, exactly.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:player.leave_mini_player")}), "back from the small player");
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), before, 10000);

        // The key, and Escape back.
        pointAt(300, 300);
        key(QStringLiteral("i"));
        QTRY_VERIFY_WITH_TIMEOUT(isSmallInTheCorner(geometry()), 10000);
        key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(geometry(), before, 10000);
        // Still the player: the next Escape closes it.
        key(QStringLiteral("Escape"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list"), QStringLiteral("10")}), "the film's page");
    }
};

QTEST_GUILESS_MAIN(MiniPlayerE2eTest)
#include "mini_player_e2e_test.moc"
