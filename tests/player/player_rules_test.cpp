// The player's pure rules as tables: when the skip-intro and up-next windows show, and what each key does.
#include "session/playback_windows.h"
#include "session/player_key_map.h"

#include <QTest>

using namespace lu;

namespace {

// Positions and durations in the tables are whole microseconds, so adding or subtracting 1 gives
// the closest value on either side of a limit.
constexpr qint64 kSec = 1'000'000;

} // namespace

// A QTest column can hold only types known to Qt's meta-type system; without this the enum could
// not be used in addColumn and QFETCH on all Qt versions.
Q_DECLARE_METATYPE(lu::PlayerKeyAction)

class PlayerRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void windows_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("introEnd"); // 0: none
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<bool>("skipIntro");
        QTest::addColumn<bool>("upNext");
        // Forty minutes is long enough that the intro rows sit far from the end, so the up-next
        // rule cannot interfere with them.
        const qint64 d = 40 * 60 * kSec;
        QTest::newRow("intro: at 2 s") << 2 * kSec << d << 90 * kSec << false << false << false;
        QTest::newRow("intro: just after 2 s") << 2 * kSec + 1 << d << 90 * kSec << false << true << false;
        QTest::newRow("intro: just before its end") << 90 * kSec - 1 << d << 90 * kSec << false << true << false;
        QTest::newRow("intro: at its end") << 90 * kSec << d << 90 * kSec << false << false << false;
        QTest::newRow("intro ending at 2 s never shows") << 1 * kSec << d << 2 * kSec << false << false << false;
        QTest::newRow("no intro") << 10 * kSec << d << qint64(0) << false << false << false;
        // The two limits differ: 12 s left is already inside the up-next window, while the
        // skip-intro window leaves out both of its ends. One microsecond more than 12 s left still
        // shows nothing.
        QTest::newRow("next: 12 s 1 us left") << d - 12 * kSec - 1 << d << qint64(0) << true << false << false;
        QTest::newRow("next: 12 s left") << d - 12 * kSec << d << qint64(0) << true << false << true;
        QTest::newRow("next: at the end") << d << d << qint64(0) << true << false << true;
        QTest::newRow("next: none to show") << d - 5 * kSec << d << qint64(0) << false << false << false;
        QTest::newRow("next: duration unknown") << 100 * kSec << qint64(0) << qint64(0) << true << false << false;
        // With 5 s left the clip is inside the last 12 s, but the position must also be past 30 s;
        // exactly 30 s is not enough, and the next row adds the missing microsecond.
        QTest::newRow("next: short clip, 30 s in") << 30 * kSec << 35 * kSec << qint64(0) << true << false << false;
        QTest::newRow("next: short clip, past 30 s") << 30 * kSec + 1 << 35 * kSec << qint64(0) << true << false << true;
        // At 50 s of 55 s there are 5 s left and the intro runs to 52 s, so neither window
        // suppresses the other.
        QTest::newRow("both at once") << 50 * kSec << 55 * kSec << 52 * kSec << true << true << true;
    }
    void windows()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(qint64, introEnd);
        QFETCH(bool, hasNext);
        QFETCH(bool, skipIntro);
        QFETCH(bool, upNext);
        // The table writes a missing intro as 0, but the rule takes an optional, so 0 is turned
        // into nullopt here and is not passed on as an intro end.
        const WindowInputs inputs{introEnd > 0 ? std::optional<qint64>(introEnd) : std::nullopt, hasNext};
        QCOMPARE(playbackWindowsAt(position, duration, inputs), (PlaybackWindows{skipIntro, upNext}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<PlayerKeyAction>("action");
        using A = PlayerKeyAction;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << A::TogglePlay;
        QTest::newRow("media play/pause") << int(Qt::Key_MediaTogglePlayPause) << 0 << A::TogglePlay;
        QTest::newRow("select") << int(Qt::Key_Select) << 0 << A::TogglePlay;
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << A::TogglePlay;
        // The keypad modifier alone changes the outcome: the same key code without it toggles play
        // in the row above.
        QTest::newRow("return from the keypad") << int(Qt::Key_Return) << int(Qt::KeypadModifier) << A::None;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << A::None;
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << A::SeekForward;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << A::SeekBack;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << A::VolumeUp;
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << A::VolumeDown;
        QTest::newRow("f") << int(Qt::Key_F) << 0 << A::ToggleFullscreen;
        QTest::newRow("m") << int(Qt::Key_M) << 0 << A::ToggleMute;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << A::Back;
        QTest::newRow("tab stays with focus") << int(Qt::Key_Tab) << 0 << A::None;
        QTest::newRow("other") << int(Qt::Key_Q) << 0 << A::None;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(PlayerKeyAction, action);
        QCOMPARE(playerKeyAction(key, Qt::KeyboardModifiers(modifiers)), action);
    }
};

// The rules are plain function calls with no event loop or timers, so no application object is
// created.
QTEST_APPLESS_MAIN(PlayerRulesTest)
#include "player_rules_test.moc"
