// A signed-in person on a title's page, with the real program against the real demo service in the Persian
// interface: writes a comment marked as a spoiler and sends it with Ctrl+Enter, sees it veiled, reveals it with a
// click, recommends the title, and opens a cast member's page from the cast row.
#include "e2e_support.h"

#include "core/token_store.h"
#include "await.h"

#include <QTest>
#include <QUrlQuery>

using namespace lumora::e2e;
using lumora::test::await;

namespace {

constexpr QRgb kSurfaceAlt = 0x1E1E29;

bool isSurfaceAlt(const QImage &image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == kSurfaceAlt; }

// Bands of the raised colour that start at the page's left margin: the composer runs to the right margin, a
// veiled comment stops short of its author's initial.
QList<QRect> bands(const QImage &image)
{
    QList<QRect> found;
    QRect current;
    for (int y = 60; y < 715; ++y) {
        const bool on = isSurfaceAlt(image, 20, y) && isSurfaceAlt(image, 640, y);
        if (on) {
            int right = 640;
            while (right + 1 < 1280 && isSurfaceAlt(image, right + 1, y))
                ++right;
            current = current.isNull() ? QRect(20, y, right - 20 + 1, 1) : current.united(QRect(20, y, right - 20 + 1, 1));
        } else if (!current.isNull()) {
            found << current;
            current = {};
        }
    }
    if (!current.isNull())
        found << current;
    return found;
}

QRect composerIn(const QImage &image)
{
    for (const QRect &b : bands(image))
        if (b.right() >= 1255 && b.height() >= 30)
            return b;
    return {};
}

int veilsIn(const QImage &image)
{
    int n = 0;
    for (const QRect &b : bands(image))
        n += b.right() < 1240 && b.height() >= 30 ? 1 : 0;
    return n;
}

} // namespace

class SocialE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;
    qint64 m_movieId = -1;
    QString m_slug;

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
        QVERIFY(m_run.dir.isValid());
        QVERIFY2(m_run.startDemoService(),
                 m_run.service.readAllStandardError().constData());
        m_token = m_run.signIn("demo@lumora.local");
        QVERIFY(!m_token.isEmpty());
        // The title drawn first in the home's first rail.
        auto [listed, home] = m_run.request("GET", QStringLiteral("/home"), {}, m_token);
        QCOMPARE(listed, 200);
        const boost::json::value &first = home.at("rails").as_array().at(0).at("items").as_array().at(0);
        QCOMPARE(first.at("type"), "movie");
        m_movieId = first.at("id").as_int64();
        m_slug = QString::fromUtf8(first.at("slug").as_string().c_str());
        QVERIFY(movie().is_object());
    }

    void cleanupTestCase()
    {
        await(lu::TokenStore::instance().remove());
    }

    void commentsVotesAndCast()
    {
        QVERIFY(m_run.startClient());
        QTest::qWait(2500);
        click({1264 - 65, 620});
        QVERIFY2(m_run.waitForScreen(QStringLiteral("detail"), [](const QImage &image) {
                     const QRect play = redBox(image, QRect(300, 440, 980, 160));
                     return play.width() > 200 && play.height() > 30;
                 }),
                 "the title's page with its play button");
        m_run.keep(QStringLiteral("social-detail"));

        // To the end of the page: the composer and the comments.
        key(QStringLiteral("End"));
        QRect composer;
        QVERIFY2(m_run.waitForScreen(QStringLiteral("comments"), [&](const QImage &image) {
                     composer = composerIn(image);
                     return !composer.isNull();
                 }),
                 "the comment composer");
        const int veilsBefore = veilsIn(QImage(m_run.dir.filePath(QStringLiteral("comments.png"))).copy(kWindowX, kWindowY, 1280, 720));

        const QString body = QStringLiteral("The lighthouse keeper was the brother all along");
        click(composer.center());
        typeText(body);
        // The spoiler switch sits under the composer at its end; the send button at its start.
        click({composer.right() - 24, composer.bottom() + 31});
        QTest::qWait(300);
        m_run.keep(QStringLiteral("social-composed"));
        click(composer.center());
        key(QStringLiteral("ctrl+Return"));

        // Kept by the service as a spoiler, and shown first under a veil.
        QTRY_VERIFY_WITH_TIMEOUT(keptAsSpoiler(body), 10000);
        key(QStringLiteral("End"));
        QVERIFY2(m_run.waitForScreen(QStringLiteral("veiled"), [&](const QImage &image) {
                     composer = composerIn(image);
                     return !composer.isNull() && veilsIn(image) == veilsBefore + 1;
                 }),
                 "one veil more");
        m_run.keep(QStringLiteral("social-veiled"));

        // The first comment under the composer is ours: a click on its veil shows it.
        QRect veil;
        for (const QRect &b : bands(windowShot(m_run.dir.filePath(QStringLiteral("veil.png")))))
            if (b.top() > composer.bottom() && b.right() < 1240 && veil.isNull())
                veil = b;
        QVERIFY(!veil.isNull());
        click(veil.center());
        QVERIFY2(m_run.waitForScreen(QStringLiteral("revealed"), [&](const QImage &image) {
                     return veilsIn(image) == veilsBefore;
                 }),
                 "the veil gone after a click");
        m_run.keep(QStringLiteral("social-revealed"));

        // Back to the top, then down to the recommendation box: "yes".
        key(QStringLiteral("Home"));
        for (int i = 0; i < 6; ++i)
            key(QStringLiteral("Down"));
        QTest::qWait(800);
        m_run.keep(QStringLiteral("social-vote"));
        QVERIFY(!recommended());
        click({1212, 335});
        QTRY_VERIFY_WITH_TIMEOUT(recommended(), 10000);
        QTest::qWait(500);
        m_run.keep(QStringLiteral("social-voted"));

        // The first person of the cast row opens their page: the round photo in its red ring.
        click({1224, 475});
        QVERIFY2(m_run.waitForScreen(QStringLiteral("actor"), [](const QImage &image) {
                     const QRect ring = redBox(image, QRect(540, 60, 200, 200));
                     return ring.width() > 100 && ring.height() > 100;
                 }),
                 "the person's page");
        m_run.keep(QStringLiteral("social-actor"));
        const QString log = QString::fromUtf8(m_run.client.peek(1 << 24));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log.right(2000)));
    }
};

QTEST_GUILESS_MAIN(SocialE2eTest)
#include "social_e2e_test.moc"
