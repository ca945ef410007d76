// A subscriber downloads a movie and an episode with the real program against the real demo service, in the
// Persian interface; the service then stops, and the movie plays from the downloaded file.
#include "e2e_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lumora::e2e;

class DownloadsE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;
    int m_seriesIndex = -1;

    QString folder() const { return m_run.home() + QStringLiteral("/Documents/downloads"); }

    // The finished entries of the downloads index, by key.
    QStringList finished() const
    {
        QFile f(folder() + QStringLiteral("/index.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList keys;
        for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("status")).toString() == QLatin1String("completed"))
                keys << o.value(QStringLiteral("key")).toString();
        }
        return keys;
    }

    QString m_movieName;
    QString m_movieTitle;
    QString m_seriesTitle;
    QString m_seriesName;

    // Waits for a title page in front: its favourite toggle shows.
    static bool titlePage() { return a11y({QStringLiteral("wait"), QStringLiteral("key:library.favorites")}); }

    // Leaves a title page by its back button, and waits until it is gone.
    static bool back()
    {
        return a11y({QStringLiteral("press"), QStringLiteral("key:common.back")})
            && a11y({QStringLiteral("gone"), QStringLiteral("key:library.favorites")});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        m_token = m_run.startSignedIn();
        QVERIFY2(!m_token.isEmpty(), m_run.why.constData());
        // The home's first rail: a movie first, and a series among the cards in view.
        const boost::json::array items = m_run.firstRail(m_token);
        QVERIFY2(!items.empty(), "the home's first rail");
        QCOMPARE(items.at(0).at("type"), "movie");
        for (int i = 1; i < int(items.size()) && i < 8 && m_seriesIndex < 0; ++i)
            if (items[i].at("type") == "series")
                m_seriesIndex = i;
        QVERIFY(m_seriesIndex > 0);
        m_movieName = posterName(items.at(0).as_object());
        m_movieTitle = QString::fromUtf8(items.at(0).at("title").as_string().c_str());
        m_seriesTitle = QString::fromUtf8(items.at(m_seriesIndex).at("title").as_string().c_str());
        m_seriesName = posterName(items.at(m_seriesIndex).as_object());
    }

    void cleanupTestCase()
    {
        lumora::test::await(lu::TokenStore::instance().remove());
    }

    void downloadsAndPlaysOffline()
    {
        QVERIFY(m_run.startClient());

        // The movie, by its poster's name; its download control beside the play button, then its done mark.
        QVERIFY2(a11y({QStringLiteral("press"), m_movieName}), qPrintable(m_movieName));
        QVERIFY2(titlePage(), "the movie's page");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:downloads.download: ") + m_movieTitle}), "the movie's download");
        QTRY_VERIFY_WITH_TIMEOUT(finished().size() == 1, 20000);
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:downloads.downloaded")}), "the done mark where the control was");
        m_run.keep(QStringLiteral("downloads-movie-done"));

        // An episode: the series page, its first episode's compact control (further down the page).
        QVERIFY2(back(), "back to the home");
        QVERIFY2(a11y({QStringLiteral("press"), m_seriesName}), qPrintable(m_seriesName));
        QVERIFY2(titlePage(), "the series page");
        m_run.keep(QStringLiteral("downloads-series"));
        // Named with the series and the episode; the first is the first episode's.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("~key:downloads.download: ") + m_seriesTitle + QStringLiteral(" - ")}),
                 "an episode's download");
        QTRY_VERIFY_WITH_TIMEOUT(finished().size() == 2, 20000);
        QVERIFY(finished().first().startsWith(QLatin1String("movie:")));
        QVERIFY2(finished().last().startsWith(QLatin1String("episode:")), qPrintable(finished().join(QLatin1Char(' '))));

        // No service any more.
        m_run.service.terminate();
        QVERIFY(m_run.service.waitForFinished(10000));

        // The account tab, its downloads entry: both finished, each with its play button.
        QVERIFY2(back(), "back to the home");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.account")}), "the account tab");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:downloads.title")}), "the downloads entry");
        const QString moviePlay = QStringLiteral("key:downloads.play: ") + m_movieTitle;
        QVERIFY2(a11y({QStringLiteral("wait"), moviePlay}), "the movie's play button");
        QCOMPARE(a11yCount(QStringLiteral("~key:downloads.play: ")), 2);
        m_run.keep(QStringLiteral("downloads-offline-list"));

        // The movie from its file: the player's position moves.
        QVERIFY2(a11y({QStringLiteral("press"), moviePlay}), "play the movie");
        QTRY_VERIFY_WITH_TIMEOUT(a11yOutput({QStringLiteral("value"), QStringLiteral("key:player.position"),
                                             QStringLiteral("0")}).toDouble() > 1, 90000);
        m_run.keep(QStringLiteral("downloads-offline-playing"));
        key(QStringLiteral("Escape"));
        const QString log = QString::fromUtf8(m_run.client.peek(1 << 24));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log.right(2000)));
    }
};

QTEST_GUILESS_MAIN(DownloadsE2eTest)
#include "downloads_e2e_test.moc"
