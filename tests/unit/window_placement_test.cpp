// Where a remembered window goes when the screens changed, and where the small player sits.
#include "core/app_window.h"

#include <QTest>

// Checks the window geometry with plain rectangles for the screens, so no real display layout is
// involved. Saved and expected rectangles exclude the window frame, which is passed as margins.
class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");

        const QRect big(0, 0, 2560, 1440);
        const QRect small(0, 0, 1024, 768);
        const QMargins none;
        QTest::newRow("whole on its screen: untouched") << QRect(1500, 700, 1000, 650) << none << QList{big}
                                                       << QRect(1500, 700, 1000, 650);
        // The window moves only as far as it must: 1024 - 1000 = 24 and 768 - 650 = 118 put its
        // right and bottom edges on the screen's.
        QTest::newRow("off a smaller screen: moved in, size kept") << QRect(1500, 700, 1000, 650) << none
                                                                   << QList{small} << QRect(24, 118, 1000, 650);
        QTest::newRow("larger than the screen: shrunk and moved") << QRect(1200, 600, 1280, 800) << none
                                                                  << QList{small} << QRect(0, 0, 1024, 768);
        // No screen overlaps the saved place, so the first in the list takes it: 1024 - 800 = 224,
        // 768 - 600 = 168.
        QTest::newRow("on a screen that went: onto the first") << QRect(3000, 200, 800, 600) << none
                                                               << QList{small} << QRect(224, 168, 800, 600);
        QTest::newRow("negative place: moved in") << QRect(-300, -50, 800, 600) << none << QList{small}
                                                  << QRect(0, 0, 800, 600);
        // The title bar stays on screen too.
        QTest::newRow("frame counted") << QRect(0, 0, 800, 600) << QMargins(4, 30, 4, 4) << QList{small}
                                       << QRect(4, 30, 800, 600);
        // The frame takes its share of the screen first: 1024 - 4 - 4 = 1016 wide and 768 - 30 - 4
        // = 734 high.
        QTest::newRow("frame counted when shrinking") << QRect(0, 0, 1024, 768) << QMargins(4, 30, 4, 4)
                                                      << QList{small} << QRect(4, 30, 1016, 734);
        // Two screens side by side: the one the window overlaps most takes it.
        const QRect left(0, 0, 1920, 1080);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("whole on the second screen") << QRect(2000, 100, 900, 600) << none << QList{left, right}
                                                    << QRect(2000, 100, 900, 600);
        // Of the 900 pixels of width, 220 lie on the left screen and 680 on the right, so x moves
        // up to 1920, where the right one begins.
        QTest::newRow("straddling: onto the screen with more of it") << QRect(1700, 100, 900, 600) << none
                                                                     << QList{left, right}
                                                                     << QRect(1920, 100, 900, 600);
        // The right screen is 1024 high, so the top rises to 1024 - 400 = 624 while x stays.
        QTest::newRow("below the shorter screen") << QRect(2400, 900, 600, 400) << none << QList{left, right}
                                                  << QRect(2400, 624, 600, 400);
    }

    void placement()
    {
        QFETCH(QRect, saved);
        QFETCH(QMargins, frame);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        const QRect placed = lu::placeOnScreens(saved, frame, screens);
        QCOMPARE(placed, expected);
        // Holds for every row, whatever its expected rectangle: the window with its frame fits
        // inside one single screen, not just inside their union.
        bool whole = false;
        for (const QRect &s : screens)
            whole = whole || s.contains(placed.marginsAdded(frame));
        QVERIFY(whole);
    }

    void miniPlayerSitsInTheEndCorner()
    {
        const QRect screen(1920, 0, 1280, 1024);
        // The width is a quarter of the screen's, 1280 / 4 = 320, and the height follows at 16:9,
        // giving 180. A margin of 24 is kept from the edges, and right-to-left layouts use the
        // left corner.
        const QRect ltr = lu::miniPlayerRect(screen, false);
        QCOMPARE(ltr, QRect(1920 + 1280 - 24 - 320, 1024 - 24 - 180, 320, 180));
        const QRect rtl = lu::miniPlayerRect(screen, true);
        QCOMPARE(rtl, QRect(1920 + 24, 1024 - 24 - 180, 320, 180));
        QCOMPARE(lu::miniPlayerRect(QRect(0, 0, 2560, 1440), false).size(), QSize(640, 360));
    }
};

QTEST_GUILESS_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
