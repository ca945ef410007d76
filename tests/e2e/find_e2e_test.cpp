// A person finds titles: the real program against the real demo service, in the Persian interface, driven with the
// keyboard and the mouse. A Persian query and an English one, the filters by genre and years from the keyboard
// alone, a genre and a category from their tabs, and a live channel playing from the live TV page.
#include "e2e_support.h"

#include <QTest>

using namespace lumora::e2e;

namespace {

const QRect kResults(0, 120, 1280, 520);   // under the field and the chips, above the tab bar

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

    bool results(const QString &shot)
    {
        return m_run.waitForScreen(shot, [](const QImage &image) { return colourful(image, kResults) > 0.3; });
    }
    // A genre's or a category's titles: the movies tab underlined at the start edge, posters under it.
    bool titlesPage(const QString &shot)
    {
        return m_run.waitForScreen(shot, [](const QImage &image) {
            const QRect underline = redBox(image, QRect(1080, 88, 200, 16));
            return underline.width() > 40 && underline.height() <= 3 && colourful(image, kResults) > 0.3;
        });
    }
    bool prompt(const QString &shot)
    {
        return m_run.waitForScreen(shot, [](const QImage &image) { return colourful(image, kResults) < 0.02; });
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
    QString firstName(const QString &path)
    {
        auto [status, answer] = m_run.request("GET", path);
        if (status != 200)
            return {};
        return QString::fromUtf8(answer.at("data").as_array().at(0).at("name").as_string().c_str());
    }

    void searchesInBothScriptsAndFilters()
    {
        // The home tab, then Ctrl+F to the search field.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.home")}), "the home tab");
        key(QStringLiteral("ctrl+f"));
        QVERIFY2(prompt(QStringLiteral("search-prompt")), "the search prompt");
        m_run.keep(QStringLiteral("search-prompt"));
        // The field has the keyboard, even if the window had not taken it yet.
        QVERIFY2(a11y({QStringLiteral("focus"), QStringLiteral("key:search.hint")}), "the search field");

        typeText(QString::fromUtf8("آخرین"), 200);
        QVERIFY2(results(QStringLiteral("search-persian")), "posters for a Persian query");
        m_run.keep(QStringLiteral("search-persian"));
        key(QStringLiteral("Escape"));
        QVERIFY2(prompt(QStringLiteral("search-cleared")), "Escape clears the query");

        typeText(QStringLiteral("the"));
        QVERIFY2(results(QStringLiteral("search-english")), "posters for an English query");
        m_run.keep(QStringLiteral("search-english"));
        key(QStringLiteral("Escape"));
        QVERIFY(prompt(QStringLiteral("search-cleared-again")));

        // From the field: Tab to the filter button, and through the sheet: reset, three types, four sorts, then the
        // genres ("any", then the service's order: action, drama, ...).
        key(QStringLiteral("Tab"));
        key(QStringLiteral("Return"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:search.reset")}), "the filter sheet");
        keys(QStringLiteral("Tab"), 11);
        key(QStringLiteral("Return"));
        // The other thirteen genres and the eight categories lead to the first year handle; in a right-to-left
        // page the left arrow moves it towards later years.
        keys(QStringLiteral("Tab"), 20);
        keys(QStringLiteral("Left"), 55);
        m_run.keep(QStringLiteral("filter-sheet"));
        keys(QStringLiteral("Tab"), 2);
        key(QStringLiteral("Return"));
        QVERIFY2(results(QStringLiteral("filtered")), "posters for drama from 2005 on");
        // Two applied filters: their chips in the brand red under the field.
        QRect chips;
        QVERIFY2(m_run.waitForScreen(QStringLiteral("chips"), [&](const QImage &image) {
                     chips = redBox(image, QRect(0, 70, 1280, 40));
                     return chips.width() > 120;
                 }),
                 "the filters' chips");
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
        QVERIFY2(titlesPage(QStringLiteral("genre-titles")), "a genre's titles");
        m_run.keep(QStringLiteral("genre-titles"));
        key(QStringLiteral("Escape"));

        // The categories tab, its first category by name.
        const QString category = firstName(QStringLiteral("/categories"));
        QVERIFY(!category.isEmpty());
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.categories")}), "the categories tab");
        QVERIFY2(a11y({QStringLiteral("press"), category}), qPrintable(category));
        m_run.keep(QStringLiteral("categories"));
        QVERIFY2(titlesPage(QStringLiteral("category-titles")), "a category's titles");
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
        // Playing: the red LIVE badge in the bottom bar and pictures in the middle.
        QVERIFY2(m_run.waitForScreen(QStringLiteral("live"), [](const QImage &image) {
                     const QRect badge = redBox(image, QRect(0, 560, 1280, 160));
                     return badge.width() > 30 && colourful(image, QRect(200, 150, 880, 350)) > 0.3;
                 }, 30000),
                 "a live channel playing with its badge");
        m_run.keep(QStringLiteral("live"));
        key(QStringLiteral("Escape"));
    }
};

QTEST_GUILESS_MAIN(FindE2eTest)
#include "find_e2e_test.moc"
