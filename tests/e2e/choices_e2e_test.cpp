// Choices that stick, on the real program against the demo service: the subtitle language a subscriber picks in a
// series' player comes back on the series' next episode and in the next run, and so does muting.
#include "core/token_store.h"
#include "await.h"
#include "e2e_support.h"

#include <QElapsedTimer>
#include <QTest>

using lumora::test::await;
using namespace lumora::e2e;

class ChoicesE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;
    QString m_seriesPoster;       // the first series of the home's first rail, by its card's name
    QStringList m_episodeTitles;  // its first two episodes

    // The player's settings sheet shows `track` as the chosen subtitles; the sheet is closed again.
    bool subtitleShownIs(const QString &track)
    {
        pointAt(300, 300);
        if (!a11y({QStringLiteral("press"), QStringLiteral("key:player.settings")}))
            return false;
        const bool chosen = a11y({QStringLiteral("checked"), track, QStringLiteral("10")});
        key(QStringLiteral("Escape"));
        return chosen && a11y({QStringLiteral("gone"), QStringLiteral("key:player.speed"), QStringLiteral("5")});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        m_token = m_run.startSignedIn();
        QVERIFY2(!m_token.isEmpty(), m_run.why.constData());

        const boost::json::array items = m_run.firstRail(m_token);
        QVERIFY2(!items.empty(), "the home's first rail");
        QString slug;
        for (int i = 0; i < int(items.size()) && i < 8 && slug.isEmpty(); ++i) {
            const boost::json::object &item = items[i].as_object();
            if (item.at("type") != "series")
                continue;
            m_seriesPoster = posterName(item);
            slug = QString::fromUtf8(item.at("slug").as_string().c_str());
        }
        QVERIFY2(!slug.isEmpty(), "a series among the first rail's visible cards");
        const boost::json::object record = m_run.record(QStringLiteral("/series/") + slug, m_token);
        QVERIFY2(!record.empty(), "the series' record");
        const boost::json::array &episodes = record.at("episodes").as_array();
        QVERIFY(episodes.size() >= 2);
        for (int i = 0; i < 2; ++i)
            m_episodeTitles << QString::fromUtf8(episodes[i].at("title").as_string().c_str());
        QVERIFY(m_run.startClient());
    }

    void cleanupTestCase()
    {
        await(lu::TokenStore::instance().remove());
    }

    void subtitleAndMuteStick()
    {
        QVERIFY2(playFromHome(m_seriesPoster), "the first episode playing");
        // The sample's first episode lasts ten seconds and then goes on by itself: paused, it stays.
        key(QStringLiteral("space"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:common.play"), QStringLiteral("10")}), "paused");
        QVERIFY2(a11y({QStringLiteral("wait"), m_episodeTitles.at(0)}), "the first episode's title");
        // Nothing chosen yet and no preferred language: no subtitles.
        QVERIFY2(subtitleShownIs(QStringLiteral("key:player.subtitles_off")), "no subtitles at first");

        // Persian subtitles from the player's settings, and the sound muted with its key.
        pointAt(300, 300);
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:player.settings")}), "the player's settings");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("فارسی")}), "the Persian subtitles");
        QVERIFY2(a11y({QStringLiteral("checked"), QStringLiteral("فارسی"), QStringLiteral("10")}), "Persian chosen");
        key(QStringLiteral("Escape"));
        QVERIFY2(a11y({QStringLiteral("gone"), QStringLiteral("key:player.speed"), QStringLiteral("5")}), "the sheet closed");
        key(QStringLiteral("m"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:player.unmute"), QStringLiteral("5")}), "muted");
        m_run.keep(QStringLiteral("choices-first-episode"));

        // The next episode, from the player's own button.
        pointAt(300, 300);
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:player.next_episode")}), "the next episode");
        QVERIFY2(a11y({QStringLiteral("gone"), m_episodeTitles.at(0), QStringLiteral("30")}), "the first episode closed");
        pointAt(300, 300);
        QVERIFY2(a11y({QStringLiteral("wait"), m_episodeTitles.at(1), QStringLiteral("30")}), "the second episode");
        QVERIFY2(subtitleShownIs(QStringLiteral("فارسی")), "Persian again on the next episode");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:player.unmute"), QStringLiteral("5")}),
                 "still muted on the next episode");
        m_run.keep(QStringLiteral("choices-next-episode"));
        key(QStringLiteral("Escape"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:home.my_list"), QStringLiteral("10")}), "the series page");

        // The next run: the same series plays with the same subtitles, still muted.
        m_run.client.terminate();
        QVERIFY(m_run.client.waitForFinished(20000));
        m_run.client.readAll();
        QVERIFY(m_run.startClient());
        QVERIFY2(playFromHome(m_seriesPoster), "the series playing in the next run");
        QVERIFY2(subtitleShownIs(QStringLiteral("فارسی")), "Persian in the next run");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:player.unmute"), QStringLiteral("5")}),
                 "still muted in the next run");
        m_run.keep(QStringLiteral("choices-next-run"));
    }
};

QTEST_GUILESS_MAIN(ChoicesE2eTest)
#include "choices_e2e_test.moc"
