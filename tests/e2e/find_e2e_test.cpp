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
        QTest::qWait(2000);
    }

    void searchesInBothScriptsAndFilters()
    {
        // The home tab (right to left: the right-most tab), then Ctrl+F to the search field.
        click({1152, 690});
        key(QStringLiteral("ctrl+f"));
        QVERIFY2(prompt(QStringLiteral("search-prompt")), "the search prompt");
        m_run.keep(QStringLiteral("search-prompt"));
        // Into the field with the mouse too, in case the window had not taken the keyboard yet.
        click({640, 38});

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
        QTest::qWait(600);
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
        // Genres tab (the middle one), its first tile (top right), the titles of that genre.
        click({640, 690});
        QVERIFY(m_run.waitForScreen(QStringLiteral("genres"), [](const QImage &image) {
            return colourful(image, QRect(0, 80, 1280, 300)) > 0.3;
        }));
        m_run.keep(QStringLiteral("genres"));
        click({1100, 160});
        QVERIFY2(titlesPage(QStringLiteral("genre-titles")), "a genre's titles");
        m_run.keep(QStringLiteral("genre-titles"));
        key(QStringLiteral("Escape"));
        QTest::qWait(800);

        // Categories tab (second from the right), its first band.
        click({896, 690});
        QVERIFY(m_run.waitForScreen(QStringLiteral("categories"), [](const QImage &image) {
            return colourful(image, QRect(200, 80, 880, 90)) > 0.5;
        }));
        m_run.keep(QStringLiteral("categories"));
        click({640, 120});
        QVERIFY2(titlesPage(QStringLiteral("category-titles")), "a category's titles");
        m_run.keep(QStringLiteral("category-titles"));
        key(QStringLiteral("Escape"));
        QTest::qWait(800);
    }

    void playsALiveChannel()
    {
        // Home, then the live TV button (right to left: the second round button from the left of the top bar).
        click({1152, 690});
        QTest::qWait(800);
        click({86, 32});
        QVERIFY2(m_run.waitForScreen(QStringLiteral("tv"), [](const QImage &image) {
                     return colourful(image, QRect(0, 80, 1280, 300)) > 0.2;
                 }),
                 "the channels");
        m_run.keep(QStringLiteral("tv"));
        click({1150, 200});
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
