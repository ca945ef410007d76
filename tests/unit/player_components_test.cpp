// The player components' rules: time labels, speed chips, the value indicator, and the progress bar's
// fractions and seeks.
#include "components/lu_component_rules.h"
#include "components/lu_progress_bar_state.h"
#include "utils/duration_format.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>

using namespace lu;
using namespace std::chrono_literals;

// Feeds plain numbers to the player's formatting and rounding functions and plays pointer gestures
// on LuProgressBarState without any window. The formatting tests run from tables of input and
// expected text. In the gesture tests a press holds the bar, dragStart() turns the hold into a
// drag, and either release() or dragEnd() lets go, depending on which of the two the gesture
// became; signal spies count the seeks and drag reports that result. Positions and durations are
// in microseconds, while the bar calculates in whole milliseconds.
class PlayerComponentsTest : public QObject
{
    Q_OBJECT

private slots:
    void durationFormat_data()
    {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00";
        QTest::newRow("65 s") << qint64(65'000'000) << "1:05";
        QTest::newRow("9:05") << qint64(545'000'000) << "9:05";
        QTest::newRow("3599 s") << qint64(3'599'000'000) << "59:59";
        QTest::newRow("3600 s") << qint64(3'600'000'000) << "1:00:00";
        // 7389 s is 2 x 3600 + 3 x 60 + 9. Once hours appear, minutes are padded to two digits;
        // below an hour they are not.
        QTest::newRow("2:03:09") << qint64(7'389'000'000) << "2:03:09";
        QTest::newRow("36005 s") << qint64(36'005'000'000) << "10:00:05";
        QTest::newRow("-5 s") << qint64(-5'000'000) << "0:00";
        // Parts of a second are dropped, not rounded: 59.9 s must not show as 1:00 before the
        // minute is reached.
        QTest::newRow("59.9 s truncated") << qint64(59'900'000) << "0:59";
        QTest::newRow("just under a second") << qint64(999'999) << "0:00";
    }
    void durationFormat()
    {
        QFETCH(qint64, us);
        QFETCH(QString, text);
        QCOMPARE(formatDuration(std::chrono::microseconds(us)), text);
        // QML hands microseconds over as a double.
        QCOMPARE(LuFormat().duration(double(us)), text);
    }

    void durationFromQmlNumbers()
    {
        LuFormat f;
        // Converting a NaN or infinite double to an integer is undefined in C++, so these values
        // have to be caught before the cast.
        QCOMPARE(f.duration(std::nan("")), QStringLiteral("0:00"));
        QCOMPARE(f.duration(-std::numeric_limits<double>::infinity()), QStringLiteral("0:00"));
        QCOMPARE(f.duration(65'999'999.9), QStringLiteral("1:05"));
        // For positive infinity just some text is required; which one is left open.
        QVERIFY(!f.duration(std::numeric_limits<double>::infinity()).isEmpty());
    }

    void speedChipLabels_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.5") << 0.5 << "0.5x";
        QTest::newRow("0.75") << 0.75 << "0.75x";
        QTest::newRow("1.0") << 1.0 << "Normal";
        QTest::newRow("1.25") << 1.25 << "1.25x";
        QTest::newRow("1.5") << 1.5 << "1.5x";
        // Whole speeds keep one decimal, "2.0x" and not "2x", while other values use the shortest
        // text that still identifies them.
        QTest::newRow("2.0") << 2.0 << "2.0x";
        QTest::newRow("3") << 3.0 << "3.0x";
        QTest::newRow("0.1 shortest") << 0.1 << "0.1x";
        // Only exactly 1.0 gets the word. A tolerant comparison would wrongly label this value
        // "Normal".
        QTest::newRow("almost one") << 1.0000001 << "1.0000001x";
    }
    void speedChipLabels()
    {
        QFETCH(double, speed);
        QFETCH(QString, text);
        QCOMPARE(speedChipLabel(speed, QStringLiteral("Normal")), text);
    }

    void indicatorValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("percent");
        // The fraction stays unrounded while the percentage is rounded: 45.6 becomes 46, 0.5
        // becomes 1 and 99.4 stays 99.
        QTest::newRow("0.456") << 0.456 << 0.456 << 46;
        QTest::newRow("1.2 clamps") << 1.2 << 1.0 << 100;
        QTest::newRow("negative clamps") << -0.3 << 0.0 << 0;
        QTest::newRow("half rounds up") << 0.005 << 0.005 << 1;
        QTest::newRow("0.994") << 0.994 << 0.994 << 99;
        // NaN passes through a plain clamp, since comparisons with it are false, and therefore
        // needs its own case.
        QTest::newRow("not a number") << std::nan("") << 0.0 << 0;
    }
    void indicatorValue()
    {
        QFETCH(double, value);
        QFETCH(double, fraction);
        QFETCH(int, percent);
        QCOMPARE(indicatorFraction(value), fraction);
        QCOMPARE(indicatorPercent(value), percent);
    }

    void progressFractions_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("buffer");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<double>("played");
        QTest::addColumn<double>("buffered");
        // Both fractions are milliseconds over milliseconds: 25,000 / 100,000 = 0.25 and 50,000 /
        // 100,000 = 0.5.
        QTest::newRow("middle") << qint64(100'000'000) << qint64(25'000'000) << qint64(50'000'000)
                                << qint64(100'000) << 0.25 << 0.5;
        // Before the engine knows the duration: 1 ms, and any position of a millisecond or more is full.
        QTest::newRow("zero duration") << qint64(0) << qint64(3'000'000) << qint64(0) << qint64(1) << 1.0 << 0.0;
        QTest::newRow("zero duration, sub-ms position") << qint64(0) << qint64(999) << qint64(0) << qint64(1) << 0.0 << 0.0;
        // 12,000 / 10,000 and 15,000 / 10,000 would be 1.2 and 1.5; both are held at 1.
        QTest::newRow("beyond the end") << qint64(10'000'000) << qint64(12'000'000) << qint64(15'000'000)
                                        << qint64(10'000) << 1.0 << 1.0;
        QTest::newRow("negative position") << qint64(10'000'000) << qint64(-2'000'000) << qint64(0)
                                           << qint64(10'000) << 0.0 << 0.0;
        // Whole milliseconds: 1.9999 ms of duration is 1 ms.
        QTest::newRow("truncated ms") << qint64(1'999) << qint64(1'000) << qint64(0) << qint64(1) << 1.0 << 0.0;
    }
    void progressFractions()
    {
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        QFETCH(qint64, buffer);
        LuProgressBarState s;
        s.setDuration(duration);
        s.setPosition(position);
        s.setBuffer(buffer);
        QTEST(s.durationMs(), "durationMs");
        QTEST(s.playedFraction(), "played");
        QTEST(s.bufferedFraction(), "buffered");
    }

    void tapSeeksOnceOnRelease()
    {
        LuProgressBarState s;
        s.setDuration(200'000'000);
        s.setPosition(10'000'000);
        QSignalSpy seeks(&s, &LuProgressBarState::seek);
        QSignalSpy starts(&s, &LuProgressBarState::dragStarted);
        QSignalSpy ends(&s, &LuProgressBarState::dragEnded);

        // The arguments are the pointer's x and the bar's width: 300 / 400 = 0.75, and 0.75 of 200
        // s gives the 150 s expected on release.
        s.press(300, 400);
        QVERIFY(s.dragging());
        QCOMPARE(s.playedFraction(), 0.75); // the thumb jumps to the pointer
        QCOMPARE(seeks.count(), 0);
        s.setPosition(11'000'000);
        QCOMPARE(s.playedFraction(), 0.75); // playback does not move it while held

        s.release();
        QCOMPARE(seeks.count(), 1);
        QCOMPARE(seeks.at(0).at(0).toLongLong(), 150'000'000);
        QVERIFY(!s.dragging());
        // Back to the reported position of 11 s. The bar only asks for a seek and does not move
        // its own position, so it shows the target once the engine reports it.
        QCOMPARE(s.playedFraction(), 11.0 / 200);
        // A tap is not a drag, so listeners that pause something while dragging hear nothing.
        QCOMPARE(starts.count(), 0);
        QCOMPARE(ends.count(), 0);

        s.release(); // a stray release seeks nothing
        QCOMPARE(seeks.count(), 1);
    }

    void dragSeeksOnlyWhenLetGo()
    {
        LuProgressBarState s;
        s.setDuration(100'000'000);
        QSignalSpy seeks(&s, &LuProgressBarState::seek);
        QSignalSpy starts(&s, &LuProgressBarState::dragStarted);
        QSignalSpy ends(&s, &LuProgressBarState::dragEnded);
        QList<QByteArray> order;
        // The slots run directly inside the emission, so the list records the true order and the
        // second one sees the state as it is at that moment.
        connect(&s, &LuProgressBarState::seek, this, [&] { order << "seek"; });
        connect(&s, &LuProgressBarState::dragEnded, this, [&] {
            order << "end";
            QVERIFY(s.dragging()); // still held while the end is reported
        });

        s.press(10, 500);
        s.dragStart(20, 500);
        QCOMPARE(starts.count(), 1);
        // 100 / 500 of 100 s previews 20 s; the next step, 250 / 500, previews 50 s. Neither may
        // seek.
        s.dragUpdate(100, 500);
        QCOMPARE(s.previewPosition(), 20'000'000);
        s.dragUpdate(250, 500);
        QCOMPARE(s.playedFraction(), 0.5);
        QCOMPARE(s.previewPosition(), 50'000'000);
        QCOMPARE(seeks.count(), 0);

        s.release(); // the drag owns the gesture: only its end seeks
        QCOMPARE(seeks.count(), 0);
        s.dragEnd();
        // The seek goes out before the end of the drag, so whoever reacts to the end already knows
        // the target.
        QCOMPARE(order, (QList<QByteArray>{"seek", "end"}));
        QCOMPARE(seeks.at(0).at(0).toLongLong(), 50'000'000);
        QCOMPARE(ends.count(), 1);
        QVERIFY(!s.dragging());
    }

    void dragPastEitherEndClamps_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("target");
        QTest::newRow("past the left") << -80.0 << qint64(0);
        // 900 / 400 would be 2.25; held at 1 it seeks to the full duration, 3723 s.
        QTest::newRow("past the right") << 900.0 << qint64(3'723'000'000);
    }
    void dragPastEitherEndClamps()
    {
        QFETCH(double, x);
        LuProgressBarState s;
        s.setDuration(3'723'000'000);
        QSignalSpy seeks(&s, &LuProgressBarState::seek);
        s.press(0, 400);
        s.dragStart(0, 400);
        s.dragUpdate(x, 400);
        // The fraction must already be in range during the drag, because the thumb and the preview
        // are drawn from it.
        QVERIFY(s.dragFraction() >= 0 && s.dragFraction() <= 1);
        s.dragEnd();
        QCOMPARE(seeks.count(), 1);
        QTEST(seeks.at(0).at(0).toLongLong(), "target");
    }

    // With no duration yet the bubble reads 0:00 and a tap seeks to 0 or 1 ms.
    void zeroDurationPreview()
    {
        LuProgressBarState s;
        QSignalSpy seeks(&s, &LuProgressBarState::seek);
        // The missing duration counts as 1 ms: 100 / 400 of it is 0.25 ms, truncated to 0. A press
        // at the far right gives the whole millisecond, 1,000 microseconds.
        s.press(100, 400);
        QCOMPARE(formatDurationUs(s.previewPosition()), QStringLiteral("0:00"));
        s.release();
        QCOMPARE(seeks.at(0).at(0).toLongLong(), 0);
        s.press(400, 400);
        s.release();
        QCOMPARE(seeks.at(1).at(0).toLongLong(), 1'000);
    }

    // An unlaid-out bar (zero width) or an odd x never yields a fraction outside 0..1.
    void degenerateGeometry()
    {
        LuProgressBarState s;
        s.setDuration(60'000'000);
        // A width of 0 would make 50 / 0 infinite; the expected fraction is 0, not the right end.
        s.press(50, 0);
        QCOMPARE(s.dragFraction(), 0.0);
        s.release();
        s.press(std::nan(""), 300);
        QCOMPARE(s.dragFraction(), 0.0);
        s.release();
    }

    // A lost pointer grab: nothing seeks, and a drag that had started still reports its end so the
    // overlay's timer is not left stopped.
    void cancelEndsTheGestureWithoutSeeking()
    {
        LuProgressBarState s;
        s.setDuration(60'000'000);
        QSignalSpy seeks(&s, &LuProgressBarState::seek);
        QSignalSpy ends(&s, &LuProgressBarState::dragEnded);
        s.press(10, 100);
        s.cancel();
        QVERIFY(!s.dragging());
        // No dragStarted was sent for this press, so its cancel must not report an end; starts and
        // ends stay paired.
        QCOMPARE(ends.count(), 0);
        s.press(10, 100);
        s.dragStart(20, 100);
        s.cancel();
        QVERIFY(!s.dragging());
        QCOMPARE(ends.count(), 1);
        // A late dragEnd() after the cancel finds no gesture and must neither seek nor report a
        // second end.
        s.dragEnd();
        QCOMPARE(seeks.count(), 0);
        QCOMPARE(ends.count(), 1);
    }
};

QTEST_GUILESS_MAIN(PlayerComponentsTest)
#include "player_components_test.moc"
