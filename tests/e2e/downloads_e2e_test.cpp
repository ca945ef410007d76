// A subscriber downloads a movie and an episode with the real program against the real demo service, in the
// Persian interface; the service then stops, and the movie plays from the downloaded file.
#include "e2e_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lumora::e2e;

namespace {

constexpr QRgb kDoneGreen = 0x34C759;

} // namespace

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
    QString m_seriesName;

    // What a screen reader hears for a poster: the title and, when known, its year.
    static QString posterName(const boost::json::object &item)
    {
        QString name = QString::fromUtf8(item.at("title").as_string().c_str());
        if (const boost::json::value *year = item.if_contains("year"); year && year->is_int64())
            name += QStringLiteral(", ") + QString::number(year->as_int64());
        return name;
    }

    // Waits for a title page; `play` receives its red play button.
    bool titlePage(const QString &shot, QRect *play = nullptr)
    {
        // The pointer off the buttons: a hovered one is drawn lighter.
        xdotool({QStringLiteral("mousemove"), QString::number(kWindowX + 5), QString::number(kWindowY + 200)});
        return m_run.waitForScreen(shot, [play](const QImage &image) {
            const QRect box = redBox(image, QRect(300, 440, 980, 160));
            if (play)
                *play = box;
            return box.width() > 200 && box.height() > 30;
        });
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        QVERIFY(m_run.dir.isValid());
        QVERIFY2(m_run.startDemoService(), m_run.service.readAllStandardError().constData());
        m_token = m_run.signIn("demo@lumora.local");
        QVERIFY(!m_token.isEmpty());
        // The home's first rail: a movie first, and a series among the cards in view.
        auto [status, home] = m_run.request("GET", QStringLiteral("/home"), {}, m_token);
        QCOMPARE(status, 200);
        const boost::json::array &items = home.at("rails").as_array().at(0).at("items").as_array();
        QCOMPARE(items.at(0).at("type"), "movie");
        for (int i = 1; i < int(items.size()) && i < 8 && m_seriesIndex < 0; ++i)
            if (items[i].at("type") == "series")
                m_seriesIndex = i;
        QVERIFY(m_seriesIndex > 0);
        m_movieName = posterName(items.at(0).as_object());
        m_seriesName = posterName(items.at(m_seriesIndex).as_object());
    }

    void cleanupTestCase()
    {
        lumora::test::await(lu::TokenStore::instance().remove());
    }

    void downloadsAndPlaysOffline()
    {
        QVERIFY(m_run.startClient());

        // The movie, by its poster's name; its download control beside the play button.
        QVERIFY2(a11y({QStringLiteral("press"), m_movieName}), qPrintable(m_movieName));
        QRect play;
        QVERIFY2(titlePage(QStringLiteral("movie"), &play), "the movie's page");
        const QPoint download(play.left() - 105, play.center().y());
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:downloads.download")}), "the movie's download");
        QTRY_VERIFY_WITH_TIMEOUT(finished().size() == 1, 20000);
        QVERIFY2(m_run.waitForScreen(QStringLiteral("movie-done"), [download](const QImage &image) {
                     return !colourBox(image, QRect(download - QPoint(40, 35), QSize(80, 70)), kDoneGreen).isEmpty();
                 }),
                 "the green mark where the control was");
        m_run.keep(QStringLiteral("downloads-movie-done"));

        // An episode: the series page, down to its first season, the first episode's compact control.
        key(QStringLiteral("Escape"));
        QVERIFY2(a11y({QStringLiteral("press"), m_seriesName}), qPrintable(m_seriesName));
        QVERIFY2(titlePage(QStringLiteral("series")), "the series page");
        for (int i = 0; i < 9; ++i)
            key(QStringLiteral("Down"));
        m_run.keep(QStringLiteral("downloads-episodes"));
        // The first episode's control is the first download control on screen.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:downloads.download")}), "an episode's download");
        QTRY_VERIFY_WITH_TIMEOUT(finished().size() == 2, 20000);
        QVERIFY(finished().first().startsWith(QLatin1String("movie:")));
        QVERIFY(finished().last().startsWith(QLatin1String("episode:")));

        // No service any more.
        m_run.service.terminate();
        QVERIFY(m_run.service.waitForFinished(10000));

        // The account tab, its downloads entry: two finished tiles, the episode (newest) first.
        key(QStringLiteral("Escape"));
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.account")}), "the account tab");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:downloads.title")}), "the downloads entry");
        QRect moviePlay;
        const bool listed = m_run.waitForScreen(QStringLiteral("list"), [&](const QImage &image) {
            const QRect first = redBox(image, QRect(60, 76, 120, 100));
            moviePlay = redBox(image, QRect(60, 190, 120, 100));
            // A finished tile has its red play button.
            return first.width() > 20 && moviePlay.width() > 20;
        });
        m_run.keep(QStringLiteral("downloads-offline-list"));
        QVERIFY2(listed, "two finished downloads with their play buttons");

        // The movie from its file.
        click(moviePlay.center());
        QVERIFY2(m_run.waitForScreen(QStringLiteral("playing"), [](const QImage &image) {
                     return colourful(image, QRect(200, 150, 880, 350)) > 0.3;
                 }, 30000),
                 "pictures from the downloaded file");
        m_run.keep(QStringLiteral("downloads-offline-playing"));
        key(QStringLiteral("Escape"));
        const QString log = QString::fromUtf8(m_run.client.peek(1 << 24));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log.right(2000)));
    }
};

QTEST_GUILESS_MAIN(DownloadsE2eTest)
#include "downloads_e2e_test.moc"
