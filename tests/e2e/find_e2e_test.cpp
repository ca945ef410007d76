// A person finds titles: the real program against the real demo service, in the Persian interface, driven with the
// keyboard and the mouse. A Persian query and an English one, the filters by genre and years from the keyboard
// alone, a genre and a category from their tabs, and a live channel playing from the live TV page.
#include "e2e_support.h"

#include <QTest>

using namespace lumora::e2e;

namespace {

// A poster's name: its title and year.
const QString kPoster = QStringLiteral("re:, (19|20)[0-9][0-9]$");

void keys(const QString &name, int times)
{
    for (int i = 0; i < times; ++i)
        key(name);
}

} // namespace

class FindE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;

    // Posters on screen, and none.
    static bool results() { return a11y({QStringLiteral("wait"), kPoster}); }
    static bool prompt() { return a11y({QStringLiteral("gone"), kPoster}); }
    // A genre's or a category's titles: the page titled with its name, posters under it.
    static bool titlesPage(const QString &name)
    {
        return a11y({QStringLiteral("wait"), name}) && a11y({QStringLiteral("gone"), QStringLiteral("key:nav.home")})
            && results();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        QVERIFY(m_run.dir.isValid());
        QVERIFY2(m_run.startDemoService(),
                 m_run.service.readAllStandardError().constData());
        QVERIFY(m_run.startClient());
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:nav.home")}), "the tabs");
    }

    // The first entry's name of a list the service gives (genres, categories, channels), as the client shows it.
    QString firstName(const QString &path) { return nthName(path, 0); }
    QString nthName(const QString &path, int n)
    {
        auto [status, answer] = m_run.request("GET", path);
        if (status != 200)
            return {};
        return QString::fromUtf8(answer.at("data").as_array().at(n).at("name").as_string().c_str());
    }

    void searchesInBothScriptsAndFilters()
    {
        // The home tab, then Ctrl+F to the search field.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.home")}), "the home tab");
        key(QStringLiteral("ctrl+f"));
        QVERIFY2(prompt(), "the search prompt");
        m_run.keep(QStringLiteral("search-prompt"));
        // The field has the keyboard, even if the window had not taken it yet.
        QVERIFY2(a11y({QStringLiteral("focus"), QStringLiteral("key:search.hint")}), "the search field");

        typeText(QString::fromUtf8("آخرین"), 200);
        QVERIFY2(results(), "posters for a Persian query");
        m_run.keep(QStringLiteral("search-persian"));
        key(QStringLiteral("Escape"));
        QVERIFY2(prompt(), "Escape clears the query");

        typeText(QStringLiteral("the"));
        QVERIFY2(results(), "posters for an English query");
        m_run.keep(QStringLiteral("search-english"));
        key(QStringLiteral("Escape"));
        QVERIFY(prompt());

        // The filter sheet: the second genre of the service's order, then the first year handle moved with the
        // arrows (in a right-to-left page the left arrow moves it towards later years), then apply.
        const QString genre = nthName(QStringLiteral("/genres"), 1);
        QVERIFY(!genre.isEmpty());
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:search.filters")}), "the filter button");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:search.reset")}), "the filter sheet");
        QVERIFY2(a11y({QStringLiteral("press"), genre}), qPrintable(genre));
        QVERIFY2(a11y({QStringLiteral("focus"), QStringLiteral("~key:search.year: ")}), "the first year handle");
        keys(QStringLiteral("Left"), 55);
        m_run.keep(QStringLiteral("filter-sheet"));
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:search.apply")}), "apply");
        QVERIFY2(results(), "posters for the genre from the later years on");
        // Two applied filters: their chips under the field, each with its way to remove it.
        QVERIFY2(a11y({QStringLiteral("count"), QStringLiteral("~key:search.remove_filter: "), QStringLiteral("2")}),
                 "the filters' chips");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:search.remove_filter: ") + genre}), "the genre's chip");
        m_run.keep(QStringLiteral("filtered"));
        const QString log = QString::fromUtf8(m_run.client.peek(1 << 24));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log.right(2000)));
    }

    void opensAGenreAndACategory()
    {
        // The genres tab, its first genre by name, the titles of that genre.
        const QString genre = firstName(QStringLiteral("/genres"));
        QVERIFY(!genre.isEmpty());
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.genres")}), "the genres tab");
        QVERIFY2(a11y({QStringLiteral("press"), genre}), qPrintable(genre));
        m_run.keep(QStringLiteral("genres"));
        QVERIFY2(titlesPage(genre), "a genre's titles");
        m_run.keep(QStringLiteral("genre-titles"));
        key(QStringLiteral("Escape"));

        // The categories tab, its first category by name.
        const QString category = firstName(QStringLiteral("/categories"));
        QVERIFY(!category.isEmpty());
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.categories")}), "the categories tab");
        QVERIFY2(a11y({QStringLiteral("press"), category}), qPrintable(category));
        m_run.keep(QStringLiteral("categories"));
        QVERIFY2(titlesPage(category), "a category's titles");
        m_run.keep(QStringLiteral("category-titles"));
        key(QStringLiteral("Escape"));
    }

    void playsALiveChannel()
    {
        // Home, the live TV button, its first channel by name.
        const QString channel = firstName(QStringLiteral("/tv"));
        QVERIFY(!channel.isEmpty());
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.home")}), "the home tab");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:tv.title")}), "the live TV button");
        QVERIFY2(a11y({QStringLiteral("wait"), channel}), "the channels");
        m_run.keep(QStringLiteral("tv"));
        QVERIFY2(a11y({QStringLiteral("press"), channel}), qPrintable(channel));
        // Playing: the player's LIVE badge in place of a seek bar, naming the channel.
        QVERIFY2(a11y({QStringLiteral("count"), QStringLiteral("key:player.live: ") + channel, QStringLiteral("1"),
                       QStringLiteral("90")}),
                 "a live channel playing");
        m_run.keep(QStringLiteral("live"));
        key(QStringLiteral("Escape"));
    }
};

QTEST_GUILESS_MAIN(FindE2eTest)
#include "find_e2e_test.moc"
