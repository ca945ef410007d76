// A signed-in person on a title's page, with the real program against the real demo service in the Persian
// interface: writes a comment marked as a spoiler and sends it with Ctrl+Enter, sees it veiled, reveals it,
// recommends the title, and opens a cast member's page from the cast row. Controls are found by their names.
#include "e2e_support.h"

#include "core/token_store.h"
#include "await.h"

#include <QTest>

using namespace lumora::e2e;
using lumora::test::await;

class SocialE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;
    qint64 m_movieId = -1;
    QString m_slug;
    QString m_poster;   // the first poster's accessible name: "title, year"

    boost::json::value movie()
    {
        auto [status, body] = m_run.request("GET", QStringLiteral("/movies/") + m_slug, {}, m_token);
        return status == 200 && body.is_object() && body.as_object().contains("data") ? body.at("data") : boost::json::value();
    }

    bool recommended()
    {
        const boost::json::value m = movie();
        const boost::json::value *mine = m.is_object() ? m.as_object().if_contains("my_recommendation") : nullptr;
        return mine && mine->is_bool() && mine->as_bool();
    }

    bool keptAsSpoiler(const QString &body)
    {
        auto [status, list] = m_run.request(
            "GET", QStringLiteral("/comments?media_type=movie&media_id=%1&page=1").arg(m_movieId), {}, m_token);
        if (status != 200)
            return false;
        for (const auto &c : list.at("data").as_array())
            if (c.at("body").is_string() && std::string_view(c.at("body").as_string()) == body.toStdString())
                return c.at("is_spoiler") == true;
        return false;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        m_token = m_run.startSignedIn();
        QVERIFY2(!m_token.isEmpty(), m_run.why.constData());
        // The title drawn first in the home's first rail.
        const boost::json::array rail = m_run.firstRail(m_token);
        QVERIFY2(!rail.empty(), "the home's first rail");
        const boost::json::value &first = rail.at(0);
        QCOMPARE(first.at("type"), "movie");
        m_movieId = first.at("id").as_int64();
        m_slug = QString::fromUtf8(first.at("slug").as_string().c_str());
        m_poster = QString::fromUtf8(first.at("title").as_string().c_str()) + QStringLiteral(", ")
                   + QString::number(first.at("year").as_int64());
        QVERIFY(movie().is_object());
    }

    void cleanupTestCase()
    {
        await(lu::TokenStore::instance().remove());
    }

    void commentsVotesAndCast()
    {
        const boost::json::value film = movie();
        const QString actor = QString::fromUtf8(film.at("cast").as_array().at(0).at("name").as_string().c_str());
        QVERIFY(m_run.startClient());
        QVERIFY2(a11y({QStringLiteral("press"), m_poster}), "the first poster of the home");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:library.favorites")}), "the title's page");
        m_run.keep(QStringLiteral("social-detail"));

        // The composer at the end of the page, and the spoilers already veiled there.
        const QString veil = QStringLiteral("key:comments.spoiler_tap");
        const int veilsBefore = a11yCount(veil);
        QVERIFY(veilsBefore >= 0);
        QVERIFY2(a11y({QStringLiteral("focus"), QStringLiteral("key:comments.add_hint")}), "the comment composer");
        const QString body = QStringLiteral("The lighthouse keeper was the brother all along");
        typeText(body);
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:comments.spoiler")}), "the spoiler switch");
        m_run.keep(QStringLiteral("social-composed"));
        QVERIFY2(a11y({QStringLiteral("focus"), QStringLiteral("key:comments.add_hint")}), "the composer again");
        key(QStringLiteral("ctrl+Return"));

        // Kept by the service as a spoiler, and shown first under a veil.
        QTRY_VERIFY_WITH_TIMEOUT(keptAsSpoiler(body), 10000);
        QVERIFY2(a11y({QStringLiteral("count"), veil, QString::number(veilsBefore + 1)}), "one veil more");
        m_run.keep(QStringLiteral("social-veiled"));

        // The first veil is ours: pressing it shows the comment.
        QVERIFY2(a11y({QStringLiteral("press"), veil}), "our comment's veil");
        QVERIFY2(a11y({QStringLiteral("count"), veil, QString::number(veilsBefore)}), "the veil gone");
        QVERIFY2(a11y({QStringLiteral("count"), QStringLiteral("~") + body, QStringLiteral("1")}), "our words shown");
        m_run.keep(QStringLiteral("social-revealed"));

        // The recommendation box: "yes".
        QVERIFY(!recommended());
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:recommend.yes")}), "the recommendation's yes");
        QTRY_VERIFY_WITH_TIMEOUT(recommended(), 10000);
        m_run.keep(QStringLiteral("social-voted"));

        // The first person of the cast row opens their page, titled with their name.
        QVERIFY2(a11y({QStringLiteral("press"), actor}), "the first of the cast");
        QVERIFY2(a11y({QStringLiteral("gone"), QStringLiteral("key:recommend.yes")}), "the title's page covered");
        QVERIFY2(a11y({QStringLiteral("wait"), actor}), "the person's page, titled with their name");
        m_run.keep(QStringLiteral("social-actor"));
        const QString log = QString::fromUtf8(m_run.client.peek(1 << 24));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log.right(2000)));
    }
};

QTEST_GUILESS_MAIN(SocialE2eTest)
#include "social_e2e_test.moc"
