// The playback session on a scripted engine and virtual time: every timing rule, the up-next countdown, seeking to
// the start position, errors and retry, the controls' operations and the keyboard.
#include "lu_video_player_state.h"
#include "scripted_engine.h"
#include "session/source_probe.h"
#include "utils/player_log.h"
#include "virtual_player_clock.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using lu::LuVideoPlayerState;
using lu::PlaybackSession;
using lumora::test::ScriptedEngine;
using lumora::test::VirtualPlayerClock;

namespace {

// Engine positions, durations and seek targets are in microseconds, while the virtual clock
// advances in milliseconds. Mixing the two is the easiest mistake to make in these tests.
constexpr qint64 kSec = 1'000'000;

// Everything one test needs around a player state. Members are destroyed in reverse order, so the
// spies go before the state they watch, and the clock is still held when the state goes. Tests may
// also reset the state early and keep advancing the clock to see whether anything left behind
// still runs.
struct Session {
    std::shared_ptr<VirtualPlayerClock> clock = std::make_shared<VirtualPlayerClock>();
    // Borrowed: the factory in started() creates the engine under the parent it is handed, so do
    // not use this pointer after the state has been reset.
    ScriptedEngine *engine = nullptr;
    std::unique_ptr<LuVideoPlayerState> state;
    std::unique_ptr<QSignalSpy> progress;
    std::unique_ptr<QSignalSpy> next;

    // Only emits the report a real engine would send. The engine's own positionUs is left alone,
    // and a test that depends on it sets it directly.
    void position(qint64 us) { emit engine->positionChanged(us); }
    void playing(bool on) { emit engine->playingChanged(on); }
};

// A started session: `inputs` sets the page's inputs, `engineSetup` scripts the engine before it opens.
std::unique_ptr<Session> started(const std::function<void(LuVideoPlayerState &)> &inputs = {},
                                 const std::function<void(ScriptedEngine &)> &engineSetup = {})
{
    // The session lives on the heap because the engine factory keeps a raw pointer to it.
    // Returning the unique_ptr moves the owner, not the object, so that pointer stays valid in the
    // caller.
    auto s = std::make_unique<Session>();
    Session *raw = s.get();
    s->state = std::make_unique<LuVideoPlayerState>(
        [raw, engineSetup](QObject *parent) {
            raw->engine = new ScriptedEngine(parent);
            // A known width means the session need not wait for the first frame size. Tests about
            // that wait reset it in engineSetup, which runs after this line for that reason.
            raw->engine->videoWidth = 1280;
            if (engineSetup)
                engineSetup(*raw->engine);
            return raw->engine;
        },
        s->clock);
    // No source here is being prepared unless a test says so; the default would ask the network.
    s->state->setPreparingProbe([](QUrl) -> QCoro::Task<std::optional<int>> { co_return std::nullopt; });
    // Defaults come before the caller's inputs, so a test can replace them, as the logging test
    // does with its own source.
    s->state->setProperty("source", QStringLiteral("https://media.example/film.mp4"));
    s->state->setProperty("reportsProgress", true);
    if (inputs)
        inputs(*s->state);
    // The spies are attached after the inputs and before start(), so a signal sent while the
    // session starts is counted as well.
    s->progress = std::make_unique<QSignalSpy>(s->state.get(), &LuVideoPlayerState::progress);
    s->next = std::make_unique<QSignalSpy>(s->state.get(), &LuVideoPlayerState::nextRequested);
    s->state->start();
    return s;
}

// Passed to started() as its inputs; without a next title neither the up-next card nor the
// automatic advance can happen.
void withNext(LuVideoPlayerState &st)
{
    st.setProperty("hasNext", true);
}

// The category is kept as text because the context handed to a message handler is good only for
// the duration of the call.
struct LogLine {
    QtMsgType type;
    QString category;
    QString text;
};
// Qt's message handler is a plain function pointer that cannot carry captures, so the collected
// lines have to live outside any object.
QList<LogLine> g_log;

void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_log.append({type, QString::fromLatin1(context.category), text});
}

// Everything the player logged at warning level or above while `run` ran.
QStringList playerWarnings(const std::function<void()> &run)
{
    // Lines left by an earlier call would otherwise be returned again, and a test calling this
    // twice would see the first batch in the second.
    g_log.clear();
    // The earlier handler is put back straight after the run, so messages from the test itself, or
    // from sessions destroyed later, reach it and not the list.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    run();
    qInstallMessageHandler(previous);
    QStringList out;
    // The severities are compared by name because QtMsgType is not ordered by severity: QtInfoMsg
    // has a higher value than QtFatalMsg, so a simple "at least warning" comparison would let info
    // lines through.
    for (const LogLine &line : std::as_const(g_log))
        if (line.category == QLatin1String("lumora.player") && line.type != QtDebugMsg && line.type != QtInfoMsg)
            out << line.text;
    return out;
}

} // namespace

// Tests build their own sessions and share no player between them. Time passes only through the
// virtual clock, so a step of 3999 ms followed by 1 ms pins a timer to the exact millisecond
// without real waiting.
class PlayerSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void mediaForSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("url");
        // The drive letter must not be taken for a URL scheme: "C:" followed by a backslash is a
        // local file, and the backslashes become forward slashes.
        QTest::newRow("windows path") << R"(C:\Videos\film.mp4)" << "file:///C:/Videos/film.mp4";
        QTest::newRow("posix path") << "/home/u/My Film.mp4" << "file:///home/u/My Film.mp4";
        QTest::newRow("web address") << "https://cdn.example/a.m3u8?t=1" << "https://cdn.example/a.m3u8?t=1";
        QTest::newRow("other scheme kept for the engine to refuse") << "ftp://x/y" << "ftp://x/y";
    }
    void mediaForSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, url);
        // PrettyDecoded leaves the space in "My Film.mp4" readable; a fully encoded form would
        // contain %20 and not match the table.
        QCOMPARE(PlaybackSession::mediaFor(source).toString(QUrl::PrettyDecoded), url);
    }

    // The hardware decoding input reaches the engine before anything is opened; only "off" turns it off.
    void hardwareDecodingIsSetBeforeTheOpen_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("automatic");
        // A null string stands for "leave the property alone", which keeps the untouched default
        // apart from an explicit "auto".
        QTest::newRow("default") << QString() << true;
        QTest::newRow("auto") << QStringLiteral("auto") << true;
        QTest::newRow("off") << QStringLiteral("off") << false;
    }
    void hardwareDecodingIsSetBeforeTheOpen()
    {
        QFETCH(QString, input);
        QFETCH(bool, automatic);
        auto s = started([&](LuVideoPlayerState &st) {
            if (!input.isNull())
                st.setProperty("hardwareDecoding", input);
        });
        // Comparing with an optional also fails when the engine was not told at all, which a plain
        // bool would confuse with false.
        QCOMPARE(s->engine->hardwareDecoding, std::optional<bool>(automatic));
        // Setting the decoder mode is not in the call list itself, so the order is proved by two
        // checks: no recorded call came before it, and the first recorded call is the open.
        QCOMPARE(s->engine->callsBeforeHardwareDecoding, 0);
        QVERIFY(s->engine->calls.first().startsWith(QStringLiteral("open ")));
        // The decoder the engine reports is the page's to show.
        QSignalSpy decoder(s->state.get(), &LuVideoPlayerState::videoDecoderChanged);
        QCOMPARE(s->state->videoDecoder(), QString());
        emit s->engine->videoDecoderChanged(QStringLiteral("no"));
        QCOMPARE(decoder.count(), 1);
        QCOMPARE(s->state->videoDecoder(), QStringLiteral("no"));
    }

    // A seek that landed moves the page's position at once, without waiting for the next position report.
    void landedSeekMovesThePosition()
    {
        auto s = started();
        s->playing(true);
        s->position(3 * kSec);
        QSignalSpy moved(s->state.get(), &LuVideoPlayerState::positionChanged);
        // No position report follows this signal, so the move from 3 s to 20 s can come only from
        // the landed seek.
        emit s->engine->seeked(20 * kSec);
        QCOMPARE(s->state->position(), 20 * kSec);
        QCOMPARE(moved.count(), 1);
    }

    void openWithoutStartPosition()
    {
        // With no start position there is no seek between opening and playing. Volume and rate are
        // sent before play, so the first sound already has the right level and speed.
        auto s = started([](LuVideoPlayerState &st) { st.setProperty("initialSpeed", 1.25); });
        QVERIFY(s->state->ready());
        QCOMPARE(s->engine->calls,
                 QStringList({"open https://media.example/film.mp4", "volume 100", "rate 1.25", "play"}));
        // Time is still 0 here, so the hide falls at 4000 ms. The margin of 110 belongs to the
        // visible bottom bar.
        s->playing(true);
        // Overlay hides 4 s after play; progress every 10 s whether playing or paused.
        QCOMPARE(s->engine->subtitleMargin, 110);
        s->clock->advance(3999);
        QVERIFY(s->state->controlsVisible());
        s->clock->advance(1);
        QVERIFY(!s->state->controlsVisible());
        QCOMPARE(s->engine->subtitleMargin, 40); // subtitles drop when the bottom bar goes
        s->position(7 * kSec);
        // Pausing does not disturb the progress timer: 3999 + 1 + 6000 ms makes the first full 10
        // s, and the report carries the last known position, 7 s.
        s->playing(false);
        s->clock->advance(6000);
        QCOMPARE(s->progress->size(), 1);
        QCOMPARE(s->progress->at(0).at(0).toLongLong(), 7 * kSec);
        s->clock->advance(10000);
        QCOMPARE(s->progress->size(), 2);
    }

    void startPositionWaitsForVideoThenSeeksUntilItLands()
    {
        // 62 minutes is 3,720,000,000 us, more than a signed 32-bit number can hold, so a
        // narrowing anywhere on the way to the engine would show up in the seek text checked
        // below.
        const qint64 target = (62 * 60) * kSec;
        auto s = started([target](LuVideoPlayerState &st) { st.setProperty("startPosition", target); },
                         [](ScriptedEngine &e) {
                             // Without a width the session has to wait for the frame size, and
                             // with seeks that do not land it must go through its full series of
                             // attempts.
                             e.videoWidth.reset();
                             e.seeksLand = false;
                         });
        QVERIFY(s->state->ready());
        s->clock->advance(1000);
        QCOMPARE(s->engine->count("seek"), 0);
        // If 0 by 0 were accepted, the 500 ms settling time would start here and the first seek
        // would come too early for the count of 0 checked below.
        emit s->engine->videoParamsChanged(0, 0); // not a frame size yet
        s->clock->advance(500);
        emit s->engine->videoParamsChanged(1920, 1080);
        s->clock->advance(499);
        QCOMPARE(s->engine->count("seek"), 0);
        s->clock->advance(1); // 500 ms after the frame size
        QCOMPARE(s->engine->count("seek"), 1);
        // Never lands: attempts after 800 + 500, 800 + 1000, ... then gives up, and only then the timers start.
        const int gaps[] = {1300, 1800, 2300, 2800};
        // Both sides of each gap are checked: one millisecond before it the count is unchanged,
        // and at the gap it grows by one. With i = 0 that is 1 seek at 1299 ms and 2 at 1300 ms.
        // Four rounds bring the total to 5.
        for (int i = 0; i < 4; ++i) {
            s->clock->advance(gaps[i] - 1);
            QCOMPARE(s->engine->count("seek"), i + 1);
            s->clock->advance(1);
            QCOMPARE(s->engine->count("seek"), i + 2);
        }
        QCOMPARE(s->engine->matching("seek").first(), QStringLiteral("seek %1").arg(target));
        // The fifth attempt gets the same wait as the others, 800 ms to land and a further pause
        // of 2500 ms, but no sixth seek follows.
        s->clock->advance(800 + 2500 - 1);
        // The one pending timer is the seek's own wait. Hide and progress timers must not run yet,
        // or a position from before the start seek could be reported as progress.
        QCOMPARE(s->clock->pendingCount(), 1); // still waiting; no hide or progress timer yet
        s->clock->advance(1);
        QCOMPARE(s->engine->count("seek"), 5);
        QCOMPARE(s->clock->pendingCount(), 2); // hide and progress timers
    }

    void startSeekStopsOnceWithinTwoSeconds()
    {
        // The width is known from the start, so just the 500 ms settling time precedes the first
        // seek.
        auto s = started([](LuVideoPlayerState &st) { st.setProperty("startPosition", 90 * kSec); },
                         [](ScriptedEngine &e) { e.seeksLand = false; });
        s->clock->advance(500);
        QCOMPARE(s->engine->count("seek"), 1);
        // The field is set without a position signal, since the landing check asks the engine
        // itself. 90 s minus 88 s is exactly the tolerance.
        s->engine->positionUs = 88 * kSec; // exactly 2 s off counts as landed
        s->clock->advance(800);
        // A minute covers all the later attempts of a failing seek, so the count staying at 1
        // shows that the series ended and was not merely delayed.
        s->clock->advance(60000);
        QCOMPARE(s->engine->count("seek"), 1);
        // The start position did not delay the wait for video: width was known.
    }

    void videoParamsTimeoutStillSeeks()
    {
        // No frame size ever arrives here, as with a source that has no picture. The wait ends
        // after 6000 ms and the usual 500 ms follow, which puts the seek at 6500 ms.
        auto s = started([](LuVideoPlayerState &st) { st.setProperty("startPosition", 30 * kSec); },
                         [](ScriptedEngine &e) { e.videoWidth.reset(); });
        s->clock->advance(6000 + 499);
        QCOMPARE(s->engine->count("seek"), 0);
        s->clock->advance(1);
        QCOMPARE(s->engine->count("seek"), 1);
    }

    void openFailureShowsErrorAndRetryOpensAgain()
    {
        // Kept outside the setup callback so the test can change the engine's script between the
        // two opens; the retry uses the same engine, whose call list then holds both.
        ScriptedEngine *engine = nullptr;
        auto s = started([](LuVideoPlayerState &st) { st.setProperty("startPosition", 20 * kSec); },
                         [&engine](ScriptedEngine &e) {
                             e.failOpen = true;
                             engine = &e;
                         });
        QVERIFY(s->state->hasError());
        QVERIFY(!s->state->ready());
        // Three progress periods pass without a report, because the timers do not start for a
        // source that failed to open.
        s->clock->advance(30000);
        QCOMPARE(s->progress->size(), 0);
        engine->failOpen = false;
        s->state->retry();
        QVERIFY(s->state->ready());
        QVERIFY(!s->state->hasError());
        QCOMPARE(engine->count("open"), 2);
        s->clock->advance(500);
        // The failed open must not use up the start position: the second open still seeks to 20 s,
        // once its 500 ms have passed.
        QCOMPARE(engine->matching("seek"), QStringList({"seek 20000000"}));
    }

    // A source that says it is being prepared is opened again after the wait it asks for (kept within bounds),
    // showing as loading meanwhile; after the last try the error stands, and a retry by hand starts afresh.
    void aSourceBeingPreparedIsTriedAgain()
    {
        // Open attempts are counted from the first failure inside started(), where the default
        // probe says nothing is being prepared. That one is open 1, and the retry by hand below is
        // open 2.
        ScriptedEngine *engine = nullptr;
        int asked = 0;
        // Read again each time the probe runs, so changing it between steps changes what the next
        // failed open is told.
        std::optional<int> answer = 0;
        auto s = started({}, [&engine](ScriptedEngine &e) {
            e.failOpen = true;
            engine = &e;
        });
        // Replaced after the start, so the count begins with the retry by hand and not with the
        // first failure.
        s->state->setPreparingProbe([&](QUrl) -> QCoro::Task<std::optional<int>> {
            ++asked;
            co_return answer;
        });
        // "Now" still waits a second; "in an hour" waits ten.
        s->state->retry();
        QCOMPARE(asked, 1);
        QVERIFY(s->state->preparing());
        QVERIFY(!s->state->hasError());
        s->clock->advance(PlaybackSession::kPreparingMinWaitMs - 1);
        QCOMPARE(engine->count("open"), 2);
        // Must be set before the last millisecond passes: the reopening happens inside that
        // advance and asks the probe at once, so a later change would miss it.
        answer = 3600;
        s->clock->advance(1);
        QCOMPARE(engine->count("open"), 3);
        QVERIFY(s->state->preparing());
        s->clock->advance(PlaybackSession::kPreparingMaxWaitMs - 1);
        QCOMPARE(engine->count("open"), 3);
        s->clock->advance(1);
        QCOMPARE(engine->count("open"), 4);
        // This brings the fifth open: one by hand and three automatic ones after it. All fail, and
        // the session then stops waiting and shows the error.
        s->clock->advance(PlaybackSession::kPreparingMaxWaitMs);
        QCOMPARE(engine->count("open"), 5);
        QCOMPARE(asked, PlaybackSession::kPreparingRetries);
        QVERIFY(!s->state->preparing());
        QVERIFY(s->state->hasError());
        // A minute is longer than the longest wait allowed, so an unchanged count means no further
        // try is scheduled.
        s->clock->advance(60000);
        QCOMPARE(engine->count("open"), 5);

        // Ready at last: a retry by hand waits again if it must, and plays.
        answer = 1;
        // The engine still fails at this moment, so the retry goes into waiting again. That shows
        // the earlier run of tries does not count against a new one.
        s->state->retry();
        QVERIFY(s->state->preparing());
        // Changed during the wait, so the reopening one second later succeeds and has to clear the
        // waiting state and leave no error.
        engine->failOpen = false;
        s->clock->advance(1000);
        QVERIFY(s->state->ready());
        QVERIFY(!s->state->preparing());
        QVERIFY(!s->state->hasError());
    }

    // Retry-After in either of its forms; anything else means no wait was asked for.
    void retryAfterForms_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("seconds"); // -1: none
        QTest::newRow("seconds") << QByteArray("30") << 30;
        QTest::newRow("padded") << QByteArray(" 5 ") << 5;
        QTest::newRow("zero") << QByteArray("0") << 0;
        // The number is too large for a 32-bit int, so it must be limited to 86,400 before or
        // while it is narrowed, not rejected and not wrapped round.
        QTest::newRow("a day at most") << QByteArray("99999999999") << 24 * 3600;
        QTest::newRow("date") << QByteArray("Thu, 17 Dec 2026 12:00:45 GMT") << 45;
        // A moment already passed means "now" and gives 0, unlike a negative number of seconds,
        // which is malformed and gives no answer at all.
        QTest::newRow("date passed") << QByteArray("Thu, 17 Dec 2026 11:00:00 GMT") << 0;
        QTest::newRow("negative") << QByteArray("-5") << -1;
        QTest::newRow("fraction") << QByteArray("1.5") << -1;
        QTest::newRow("words") << QByteArray("soon") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void retryAfterForms()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, seconds);
        // The current time is passed in, which keeps the date rows independent of the machine's
        // clock: 45 s past noon against noon gives 45.
        const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
        const std::optional<int> got = lu::retryAfterSeconds(value, now);
        QCOMPARE(got.value_or(-1), seconds);
    }

    // Any other failure, or a source that does not answer, shows the error at once.
    void anOrdinaryFailureIsNotWaitedFor()
    {
        // The default probe from started() answers nullopt, which is the ordinary failure: no
        // waiting state and no second open, even after a minute.
        ScriptedEngine *engine = nullptr;
        auto s = started({}, [&engine](ScriptedEngine &e) {
            e.failOpen = true;
            engine = &e;
        });
        QVERIFY(s->state->hasError());
        QVERIFY(!s->state->preparing());
        s->clock->advance(60000);
        QCOMPARE(engine->count("open"), 1);
    }

    void engineErrorAfterOpenKeepsReporting()
    {
        auto s = started();
        emit s->engine->errorOccurred(QStringLiteral("decoder failed"));
        QVERIFY(s->state->hasError());
        // Ready and error can both be true: the source did open, so an error during playback does
        // not undo that, and the progress timer goes on.
        QVERIFY(s->state->ready());
        s->clock->advance(10000);
        QCOMPARE(s->progress->size(), 1);
    }

    // The page shows its error view and the log says why; a signed address's query stays out of the log, and
    // a page closed while opening logs nothing.
    void engineErrorsAreLoggedAsWarnings()
    {
        // Declared outside the captured run so that both sessions outlive it: their error state is
        // examined afterwards, and destroying them adds nothing to the captured lines.
        std::unique_ptr<Session> playing;
        std::unique_ptr<Session> refused;
        const QStringList warnings = playerWarnings([&] {
            playing = started([](LuVideoPlayerState &st) {
                st.setProperty("source", QStringLiteral("https://media.example/film.mp4?token=s3cret"));
            });
            emit playing->engine->errorOccurred(QStringLiteral("decoder failed"));
            refused = started({}, [](ScriptedEngine &e) { e.failOpen = true; });
        });
        QVERIFY(playing->state->hasError());
        QVERIFY(refused->state->hasError());
        // One line per failure: the engine's error during playback and the refused open. Their
        // order in the list is the order in which they were caused.
        QCOMPARE(warnings.size(), 2);
        QVERIFY2(warnings[0].contains(QLatin1String("https://media.example/film.mp4"))
                     && warnings[0].contains(QLatin1String("decoder failed")), qPrintable(warnings[0]));
        QVERIFY2(warnings[1].contains(QLatin1String("cannot open https://media.example/film.mp4")),
                 qPrintable(warnings[1]));
        QVERIFY(!warnings.join(' ').contains(QLatin1String("s3cret")));
        // The player's category is quiet below warning level unless someone turns it on, so the
        // warnings above are what an ordinary run would log.
        QVERIFY(!lu::lcPlayer().isDebugEnabled());
        QVERIFY(lu::lcPlayer().isWarningEnabled());

        const QStringList closing = playerWarnings([] {
            // The open is still pending when the state is reset. The reset happens inside the
            // captured run, so anything logged while the open is released would be seen.
            auto s = started({}, [](ScriptedEngine &e) { e.holdOpen = true; });
            s->state.reset();
        });
        QCOMPARE(closing, QStringList());
    }

    // Each group of properties notifies on its own: a countdown tick re-evaluates only the countdown's bindings,
    // a position update only the time's.
    void notificationsAreGrouped()
    {
        auto s = started(withNext);
        // 10 s left of 100 s is within the last 12 s and past the first 30 s, so the card is
        // showing and its countdown has begun. The spies are attached after this and start from
        // zero.
        emit s->engine->durationChanged(100 * kSec);
        s->position(90 * kSec);
        QCOMPARE(s->state->countdown(), 8);
        LuVideoPlayerState *st = s->state.get();
        QSignalSpy countdown(st, &LuVideoPlayerState::countdownChanged);
        QSignalSpy windows(st, &LuVideoPlayerState::windowsChanged);
        QSignalSpy transport(st, &LuVideoPlayerState::transportChanged);
        QSignalSpy settings(st, &LuVideoPlayerState::settingsChanged);
        QSignalSpy overlay(st, &LuVideoPlayerState::overlayChanged);
        QSignalSpy inputs(st, &LuVideoPlayerState::inputsChanged);
        QSignalSpy position(st, &LuVideoPlayerState::positionChanged);
        QSignalSpy buffer(st, &LuVideoPlayerState::bufferChanged);
        // The counts are totals since the spies were attached, not per step. The order is
        // countdown, windows, transport, settings, overlay, inputs, position, buffer, and the
        // expected lists below follow it.
        const auto counts = [&] {
            return QList<qsizetype>{countdown.size(), windows.size(), transport.size(), settings.size(),
                                    overlay.size(), inputs.size(), position.size(), buffer.size()};
        };
        s->clock->advance(1000);
        QCOMPARE(s->state->countdown(), 7);
        QCOMPARE(counts(), (QList<qsizetype>{1, 0, 0, 0, 0, 0, 0, 0}));
        // 91 s is still inside the up-next window. The windows are worked out again with the same
        // result, so no windows signal is sent.
        s->position(91 * kSec);
        QCOMPARE(counts(), (QList<qsizetype>{1, 0, 0, 0, 0, 0, 1, 0}));
        s->state->setVolumeFromSlider(0.5);
        QCOMPARE(counts(), (QList<qsizetype>{1, 0, 0, 1, 0, 0, 1, 0}));
        s->state->lock();
        QCOMPARE(counts(), (QList<qsizetype>{1, 0, 0, 1, 1, 0, 1, 0}));
        // With 50 s left the window closes, so three groups change together: the countdown falls
        // to 0, the card goes, and the position moves.
        s->position(50 * kSec); // out of the window: the card and its countdown go
        QCOMPARE(counts(), (QList<qsizetype>{2, 1, 0, 1, 1, 0, 2, 0}));
    }

    void skipIntroWindow_data()
    {
        QTest::addColumn<qint64>("introEnd");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at 2 s") << 90 * kSec << 2 * kSec << false;
        QTest::newRow("just after 2 s") << 90 * kSec << 2 * kSec + 1 << true;
        QTest::newRow("just before the end") << 90 * kSec << 90 * kSec - 1 << true;
        QTest::newRow("at the end") << 90 * kSec << 90 * kSec << false;
        QTest::newRow("intro ending at 2 s never shows") << 2 * kSec << 1 * kSec << false;
        QTest::newRow("no intro") << qint64(0) << 10 * kSec << false;
    }
    void skipIntroWindow()
    {
        QFETCH(qint64, introEnd);
        QFETCH(qint64, position);
        QFETCH(bool, shown);
        // The same limits as in the rules table, here through the whole state: the input property
        // and an engine report must reach the page's flag with no offset.
        auto s = started([introEnd](LuVideoPlayerState &st) { st.setProperty("introEnd", introEnd); });
        s->position(position);
        QCOMPARE(s->state->showSkipIntro(), shown);
    }

    void upNextCountdownAdvancesOnceAfterEightSeconds()
    {
        auto s = started(withNext);
        emit s->engine->durationChanged(40 * 60 * kSec);
        // 39:47 leaves 13 s of the 40 minutes, one second too many for the card.
        s->position((39 * 60 + 47) * kSec);
        QVERIFY(!s->state->showUpNext());
        s->position((39 * 60 + 48) * kSec); // 12 s left, inclusive
        QVERIFY(s->state->showUpNext());
        QCOMPARE(s->state->countdown(), 8);
        // No position reports arrive during the loop, so the countdown is driven by the clock
        // alone. Seven ticks take it from 8 to 1 without asking for the next title; the eighth
        // does.
        for (int left = 7; left >= 1; --left) {
            s->clock->advance(1000);
            QCOMPARE(s->state->countdown(), left);
        }
        QCOMPARE(s->next->size(), 0);
        s->clock->advance(1000);
        QCOMPARE(s->next->size(), 1);
        // The media completing at the same moment and the buttons do not call again.
        emit s->engine->completedChanged(true);
        // The request is given once for a title, whichever of countdown, completion or button
        // comes first; a second one could skip a title.
        s->state->goNext();
        s->clock->advance(5000);
        QCOMPARE(s->next->size(), 1);
    }

    void shortClipNeverOpensTheWindowButAdvancesOnCompletion()
    {
        auto s = started(withNext);
        // At 20 s of 25 s there are 5 s left, but a clip this short cannot get past 30 s. No
        // countdown runs, so completion itself has to ask for the next title.
        emit s->engine->durationChanged(25 * kSec);
        s->position(20 * kSec);
        QVERIFY(!s->state->showUpNext());
        emit s->engine->completedChanged(true);
        QCOMPARE(s->next->size(), 1);
    }

    // Play at the end of a film starts it again; before the end, and on a live stream, it only pauses and plays.
    void playAtTheEndStartsAgain()
    {
        auto s = started();
        emit s->engine->durationChanged(100 * kSec);
        s->position(100 * kSec);
        emit s->engine->completedChanged(true);
        // Clearing the list removes the calls made while opening, so the comparison below covers
        // just what the button caused.
        s->engine->calls.clear();
        s->state->togglePlay();
        // The order matters: the engine is moved back to the start before it is told to play,
        // since playing first would begin at the end of the film.
        QCOMPARE(s->engine->calls, (QStringList{"seek 0", "play"}));
        s->engine->calls.clear();
        // Once the engine withdraws its completed state, the button goes back to a plain toggle
        // with no seek.
        emit s->engine->completedChanged(false);
        s->state->togglePlay();
        QCOMPARE(s->engine->calls, QStringList{"playOrPause"});
    }

    void closingTheCardStopsAutomaticAdvance()
    {
        auto s = started(withNext);
        emit s->engine->durationChanged(100 * kSec);
        s->position(90 * kSec);
        QCOMPARE(s->state->countdown(), 8);
        s->state->cancelAutoplay(true);
        QCOMPARE(s->state->countdown(), 0);
        // Longer than the 8 s countdown, so a timer left running would have asked for the next
        // title by now. Completion is tried as well, because it is the other automatic way on.
        s->clock->advance(20000);
        emit s->engine->completedChanged(true);
        QCOMPARE(s->next->size(), 0);
        s->state->goNext(); // the top-bar button still works
        QCOMPARE(s->next->size(), 1);
    }

    void leavingTheWindowStopsTheCountdownAndReenteringRestartsIt()
    {
        auto s = started(withNext);
        emit s->engine->durationChanged(100 * kSec);
        s->position(90 * kSec);
        s->clock->advance(3000);
        QCOMPARE(s->state->countdown(), 5);
        // 40 s left is outside the window, as after seeking back. The countdown is dropped, not
        // paused, and the 10 s that follow must not finish it.
        s->position(60 * kSec);
        QVERIFY(!s->state->showUpNext());
        QCOMPARE(s->state->countdown(), 0);
        s->clock->advance(10000);
        QCOMPARE(s->next->size(), 0);
        s->position(95 * kSec);
        // Coming back starts at 8 again, not at the 5 it had reached. The start value does not
        // depend on the time left, which is just 5 s here.
        QCOMPARE(s->state->countdown(), 8);
    }

    void completionWithoutNextDoesNothing()
    {
        auto s = started();
        emit s->engine->durationChanged(100 * kSec);
        // With 5 s left the position alone would open the card; the missing next title is what
        // keeps it shut. Completion and the button then have nothing to ask for.
        s->position(95 * kSec);
        QVERIFY(!s->state->showUpNext());
        emit s->engine->completedChanged(true);
        s->state->goNext();
        QCOMPARE(s->next->size(), 0);
    }

    void volumeAndMute()
    {
        auto s = started();
        s->state->setVolumeFromSlider(0.4);
        // Muting sets the volume to 0 and keeps the last audible level aside, which is what the
        // second toggle restores.
        s->state->toggleMute();
        QCOMPARE(s->state->volume(), 0.0);
        QCOMPARE(s->state->lastVolume(), 0.4);
        s->state->toggleMute();
        QCOMPARE(s->state->volume(), 0.4);
        QCOMPARE(s->engine->calls.last(), QStringLiteral("volume 40"));
        // Dragging to 0 must not be remembered as the last level, or unmuting would restore
        // silence.
        s->state->setVolumeFromSlider(0.0);
        s->state->toggleMute(); // lastVolume 0.4 from before
        QCOMPARE(s->state->volume(), 0.4);

        auto z = started();
        // A step of a whole unit lands exactly on 0 from full volume; the remembered level stays
        // 1.0.
        z->state->nudgeVolume(-1);
        QCOMPARE(z->state->lastVolume(), 1.0);
        z->state->toggleMute();
        QCOMPARE(z->state->volume(), 1.0);

        auto k = started();
        // A key step is 0.05, so 0.98 would become 1.03 and is held at 1.0. Likewise 0.03 going
        // down would become -0.02 and is held at 0.
        k->state->setVolumeFromSlider(0.98);
        k->state->onKey(Qt::Key_Up, 0);
        QCOMPARE(k->state->volume(), 1.0);
        // The fallback of -1 lies outside the volume range, so a missing indicator fails the
        // comparison and cannot pass for a level.
        QCOMPARE(k->state->hudVolume().value_or(-1), 1.0);
        k->state->setVolumeFromSlider(0.03);
        k->state->onKey(Qt::Key_Down, 0);
        QCOMPARE(k->state->volume(), 0.0);
        QCOMPARE(k->state->hudVolume().value_or(-1), 0.0);
        // The indicator goes 800 ms after the last change.
        k->clock->advance(799);
        QVERIFY(k->state->hudVolume().has_value());
        // Pressed one millisecond before the indicator would go, so it must start a new 800 ms.
        // Without the restart it would vanish during the next step.
        k->state->onKey(Qt::Key_Up, 0);
        k->clock->advance(799);
        QVERIFY(k->state->hudVolume().has_value());
        k->clock->advance(1);
        QVERIFY(!k->state->hudVolume().has_value());

        // Dragging up 110 px on the end half raises the volume by half.
        auto d = started();
        d->state->setVolumeFromSlider(0.2);
        // Negative is upwards. 110 px gives 0.5, so 220 px covers the whole range, and 0.2 becomes
        // 0.7. The 44 px downwards below give 44 / 220 = 0.2 off the brightness.
        d->state->onVerticalDrag(-110, true);
        QCOMPARE(d->state->volume(), 0.7);
        d->state->onVerticalDrag(44, false); // start half: brightness down 0.2
        QCOMPARE(d->state->brightness(), 0.8);
        QCOMPARE(d->state->hudBrightness().value_or(-1), 0.8);
        // One indicator at a time: changing the brightness takes the volume's away at once,
        // without waiting for its 800 ms.
        QVERIFY(!d->state->hudVolume().has_value());
    }

    // The volume the page starts at, muted or not, and what each way of changing it reports for keeping.
    void startingVolumeAndWhatIsReported()
    {
        auto s = started([](LuVideoPlayerState &st) {
            st.setProperty("initialVolume", 0.3);
            st.setProperty("initialMuted", true);
        });
        // Starting muted sends 0 to the engine, but the 0.3 is not lost: the first unmute below
        // sends 30.
        QCOMPARE(s->engine->matching("volume"), QStringList{"volume 0"});
        QCOMPARE(s->state->volume(), 0.0);
        QSignalSpy picked(s->state.get(), &LuVideoPlayerState::volumePicked);
        s->state->toggleMute();
        QCOMPARE(s->engine->calls.last(), QStringLiteral("volume 30"));
        s->state->onKey(Qt::Key_Up, 0);
        s->state->setVolumeFromSlider(0.0);
        s->state->onVerticalDrag(-22, true);
        // Pairs of level and muted. The slider at 0 reports 0.35 with muted set, so the level to
        // keep is the last audible one, not 0. The drag then starts from silence: 22 / 220 = 0.1.
        const QList<QVariantList> expected{{0.3, false}, {0.35, false}, {0.35, true}, {0.1, false}};
        QCOMPARE(picked.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // QCOMPARE allows a small tolerance for doubles, which is needed because 0.3 + 0.05 is
            // not exactly 0.35 in binary.
            QCOMPARE(picked.at(i).at(0).toDouble(), expected.at(i).at(0).toDouble());
            QCOMPARE(picked.at(i).at(1).toBool(), expected.at(i).at(1).toBool());
        }

        // No number, or beyond the range, starts at full volume; unmuting from nothing returns to full volume.
        struct Case {
            double level;
            bool muted;
            double volume;
        };
        // NaN needs its own cases because comparisons with it are false, so a plain range check or
        // clamp may let it through to the engine.
        for (const Case c : {Case{0.0, true, 0.0}, Case{std::nan(""), true, 0.0}, Case{std::nan(""), false, 1.0},
                             Case{4.0, false, 1.0}}) {
            auto z = started([c](LuVideoPlayerState &st) {
                st.setProperty("initialVolume", c.level);
                st.setProperty("initialMuted", c.muted);
            });
            QCOMPARE(z->state->volume(), c.volume);
            if (c.muted) {
                z->state->toggleMute();
                QCOMPARE(z->state->volume(), 1.0);
            }
        }
    }

    void subtitleForLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("index");
        QTest::newRow("the same tag") << "en" << 1;
        QTest::newRow("another case and spaces") << " EN " << 1;
        QTest::newRow("a region picks the plain language") << "fa-IR" << 0;
        // An exact tag wins over list order, and case is ignored: "pt-br" finds pt-BR at index 3
        // although pt-PT comes earlier. The bare "pt" in the next row has no exact match and takes
        // the first, index 2.
        QTest::newRow("the exact region before the first of its language") << "pt-br" << 3;
        QTest::newRow("a plain language picks the first with a region") << "pt" << 2;
        QTest::newRow("underscore form") << "pt_PT" << 2;
        QTest::newRow("not offered") << "de" << -1;
        QTest::newRow("none wanted") << "" << -1;
    }
    void subtitleForLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, index);
        const QList<lu::LuSubtitle> tracks{{"fa", "فارسی", "https://x/fa.vtt"},
                                           {"en", "English", "https://x/en.vtt"},
                                           {"pt-PT", "Português", "https://x/pt.vtt"},
                                           {"pt-BR", "Português (Brasil)", "https://x/br.vtt"}};
        // The choice depends on the wanted language and the list alone, so no session is started.
        // The expected indexes are positions in the list above, and -1 means no subtitles.
        QCOMPARE(LuVideoPlayerState::subtitleFor(language, tracks), index);
    }

    // The starting language's track is shown once the source plays, without being reported as the person's choice;
    // what the person then picks is reported by language, and turning subtitles on again returns to that language.
    void startingSubtitleAndWhatIsReported()
    {
        auto s = started([](LuVideoPlayerState &st) {
            st.setSubtitles({{"fa", "فارسی", "https://x/fa.vtt"}, {"en", "English", "https://x/en.vtt"}});
            st.setProperty("subtitleLanguage", QStringLiteral("en"));
        });
        QSignalSpy picked(s->state.get(), &LuVideoPlayerState::subtitlePicked);
        QCOMPARE(s->state->subtitleIndex(), 1);
        QCOMPARE(s->engine->matching("sub"), QStringList{"sub https://x/en.vtt English en"});
        // Later changes of the transport choose nothing again.
        s->playing(false);
        s->playing(true);
        QCOMPARE(s->engine->count("sub"), 1);
        QCOMPARE(picked.size(), 0);

        // Off and on again. The second toggle returns to track 1, the one last shown, and not to
        // the first in the list.
        s->state->quickToggleSubtitle();
        s->state->quickToggleSubtitle();
        QCOMPARE(s->state->subtitleIndex(), 1);
        s->state->selectSubtitle(0);
        s->state->selectSubtitle(7); // no such track: nothing
        QCOMPARE(picked.size(), 3);
        // Turning subtitles off is reported as an empty language, the same value that asks for
        // none at the start.
        QCOMPARE(picked.at(0).at(0).toString(), QString());
        QCOMPARE(picked.at(1).at(0).toString(), QStringLiteral("en"));
        QCOMPARE(picked.at(2).at(0).toString(), QStringLiteral("fa"));

        // A language the title does not offer shows none.
        auto other = started([](LuVideoPlayerState &st) {
            st.setSubtitles({{"fa", "فارسی", "https://x/fa.vtt"}});
            st.setProperty("subtitleLanguage", QStringLiteral("tr"));
        });
        // There is no fallback to another track: nothing is selected and the engine gets no
        // subtitle call at all.
        QCOMPARE(other->state->subtitleIndex(), -1);
        QCOMPARE(other->engine->count("sub"), 0);
    }

    void seekByClampsToTheMedia()
    {
        auto s = started();
        emit s->engine->durationChanged(100 * kSec);
        s->position(95 * kSec);
        // 95 s + 10 s passes the end and is held at 100 s; 4 s - 10 s below is held at 0. seekBy
        // takes seconds, while the engine's calls are in microseconds.
        s->state->seekBy(10);
        s->position(4 * kSec);
        s->state->seekBy(-10);
        QCOMPARE(s->engine->matching("seek"), QStringList({"seek 100000000", "seek 0"}));
    }

    // A live stream: the engine finds no duration. Arrow keys, double taps and the bar's seeks move nothing and flash
    // no ripple; when the stream turns out to have a length, seeking works again.
    void liveStreamCannotBeSought()
    {
        auto s = started();
        QSignalSpy transport(s->state.get(), &LuVideoPlayerState::transportChanged);
        QSignalSpy ripple(s->state.get(), &LuVideoPlayerState::rippleFlashed);
        emit s->engine->liveChanged(true);
        QVERIFY(s->state->live());
        QCOMPARE(transport.size(), 1);
        s->position(30 * kSec);
        // The key still counts as handled although it moves nothing, so it does not travel on to
        // other controls.
        QVERIFY(s->state->onKey(Qt::Key_Right, 0));
        QVERIFY(s->state->onKey(Qt::Key_Left, 0));
        s->state->flashSeek(true);
        s->state->seekTo(5 * kSec);
        s->state->seekBy(-10);
        QCOMPARE(s->engine->matching("seek"), QStringList());
        QCOMPARE(ripple.size(), 0);
        // Play and pause still work.
        QVERIFY(s->state->onKey(Qt::Key_Space, 0));
        QCOMPARE(s->engine->calls.last(), QStringLiteral("playOrPause"));

        // Both signals are needed before seeking makes sense again: the stream is no longer live,
        // and a length is known to hold targets within. The next key then goes from 30 s to 40 s.
        emit s->engine->liveChanged(false);
        emit s->engine->durationChanged(100 * kSec);
        QVERIFY(!s->state->live());
        QVERIFY(s->state->onKey(Qt::Key_Right, 0));
        QCOMPARE(s->engine->matching("seek"), QStringList{"seek 40000000"});
    }

    void subtitles()
    {
        auto s = started([](LuVideoPlayerState &st) {
            st.setSubtitles({{"fa", "فارسی", "https://x/fa.vtt"}, {"en", "English", "https://x/en.vtt"}});
        });
        // No language was asked for and nothing has been shown yet, so the toggle takes the first
        // track.
        s->state->quickToggleSubtitle();
        QCOMPARE(s->state->subtitleIndex(), 0);
        QCOMPARE(s->engine->calls.last(), QStringLiteral("sub https://x/fa.vtt فارسی fa"));
        s->state->quickToggleSubtitle();
        QCOMPARE(s->state->subtitleIndex(), -1);
        QCOMPARE(s->engine->calls.last(), QStringLiteral("sub none"));
        s->state->selectSubtitle(1);
        // Track 1 loaded before the failures begin. The index must change only after the engine
        // accepts a track, or the page would mark one that is not showing.
        s->engine->failSubtitles = true;
        s->state->selectSubtitle(0);
        QCOMPARE(s->state->subtitleIndex(), 1); // a track that cannot load leaves the choice as it was

        auto none = started();
        // With no tracks the toggle sends nothing, not even a request to turn subtitles off.
        none->state->quickToggleSubtitle();
        QCOMPARE(none->engine->count("sub"), 0);
    }

    void speedAndBoost()
    {
        auto s = started();
        QSignalSpy picked(s->state.get(), &LuVideoPlayerState::speedPicked);
        s->state->setSpeed(1.25);
        QCOMPARE(picked.size(), 1);
        s->state->startBoost();
        // Repeated starts, as from a key or finger held down, must not send the rate again or take
        // the boosted speed as the one to return to.
        s->state->startBoost();
        QVERIFY(s->state->boosting());
        // The list holds no rate from opening, so the default speed is not sent to the engine.
        QCOMPARE(s->engine->matching("rate"), QStringList({"rate 1.25", "rate 2"}));
        s->state->endBoost();
        s->state->endBoost();
        // Ending restores the chosen 1.25, not 1, and the second end does nothing.
        QCOMPARE(s->engine->matching("rate"), QStringList({"rate 1.25", "rate 2", "rate 1.25"}));
        QCOMPARE(s->state->speed(), 1.25);
    }

    void overlayHidesOnlyWhilePlayingAndNotScrubbing()
    {
        auto s = started();
        s->playing(false);
        s->clock->advance(20000);
        QVERIFY(s->state->controlsVisible()); // paused: stays
        s->playing(true);
        s->state->togglePlay(); // interaction restarts the countdown
        s->clock->advance(3999);
        QVERIFY(s->state->controlsVisible());
        // Scrubbing begins one millisecond before the overlay would hide and holds it open however
        // long it lasts.
        s->state->beginScrub();
        s->clock->advance(10000);
        QVERIFY(s->state->controlsVisible());
        // The full 4 s start again here; the time already spent before the scrub does not count.
        s->state->endScrub();
        s->clock->advance(4000);
        QVERIFY(!s->state->controlsVisible());
        // A tap switches the overlay either way, so the second one hides it at once without
        // waiting for the timer.
        s->state->onTapScreen();
        QVERIFY(s->state->controlsVisible());
        s->state->onTapScreen();
        QVERIFY(!s->state->controlsVisible());
    }

    void rippleAccumulatesWhileFading()
    {
        auto s = started();
        emit s->engine->durationChanged(600 * kSec);
        s->position(100 * kSec);
        // 300 ms between presses is short enough for the ripple to be still fading, so its total
        // grows by 10 each time.
        for (int expected : {10, 20, 30}) {
            s->state->onKey(Qt::Key_Right, 0);
            QCOMPARE(s->state->rippleSeconds(), expected);
            QVERIFY(s->state->rippleForward());
            s->clock->advance(300);
        }
        // No new position is reported between the presses, so the three seeks are all counted from
        // 100 s, while the total on the ripple adds up separately.
        QCOMPARE(s->engine->matching("seek"), QStringList({"seek 110000000", "seek 110000000", "seek 110000000"}));
        // Changing direction starts a new total of 10 even though the earlier ripple has not faded
        // yet.
        s->state->onKey(Qt::Key_Left, 0);
        QCOMPARE(s->state->rippleSeconds(), 10);
        QVERIFY(!s->state->rippleForward());
        // After 700 ms the ripple is gone, so the same key in the same direction starts again at
        // 10 and not at 20.
        s->clock->advance(700);
        s->state->onKey(Qt::Key_Left, 0);
        QCOMPARE(s->state->rippleSeconds(), 10); // the ripple had faded
    }

    void keyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("taken");
        // Either the single engine call the key causes, the word "fullscreen" for a change the
        // engine does not hear about, or empty for no effect.
        QTest::addColumn<QString>("effect");
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << true << "playOrPause";
        QTest::newRow("media play/pause") << int(Qt::Key_MediaTogglePlayPause) << 0 << true << "playOrPause";
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << true << "playOrPause";
        QTest::newRow("select") << int(Qt::Key_Select) << 0 << true << "playOrPause";
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << "";
        // The test places the film at 50 s, so the 10 s steps land on 60 s and 40 s. Volume starts
        // at 100, and the up key sends it again although it cannot rise.
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << true << "seek 60000000";
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << true << "seek 40000000";
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << true << "volume 100";
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << true << "volume 95";
        QTest::newRow("m") << int(Qt::Key_M) << 0 << true << "volume 0";
        QTest::newRow("f") << int(Qt::Key_F) << 0 << true << "fullscreen";
        QTest::newRow("other") << int(Qt::Key_Q) << 0 << false << "";
    }
    void keyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, taken);
        QFETCH(QString, effect);
        auto s = started();
        emit s->engine->durationChanged(600 * kSec);
        s->position(50 * kSec);
        s->playing(true);
        // The overlay must be hidden before the key is pressed, or its being visible afterwards
        // would prove nothing.
        s->clock->advance(4000);
        QVERIFY(!s->state->controlsVisible());
        // Marks where the calls from opening end, so what follows belongs to the key alone.
        const qsizetype before = s->engine->calls.size();
        QCOMPARE(s->state->onKey(key, modifiers), taken);
        QCOMPARE(s->state->controlsVisible(), taken); // handled keys show the overlay, others leave it
        const QStringList after = s->engine->calls.mid(before);
        if (effect == "fullscreen")
            QVERIFY(s->state->fullscreen());
        else if (effect.isEmpty())
            QVERIFY(after.isEmpty());
        else
            QCOMPARE(after, QStringList{effect});
    }

    void escapeLeavesFullScreenThenCloses()
    {
        auto s = started();
        QSignalSpy close(s->state.get(), &LuVideoPlayerState::closeRequested);
        QSignalSpy full(s->state.get(), &LuVideoPlayerState::fullscreenRequested);
        // In and out of full screen are both announced, which makes the two signals counted at the
        // end. The first Escape is used up by leaving, and only the second closes the page.
        s->state->onKey(Qt::Key_F, 0);
        s->state->onKey(Qt::Key_Escape, 0);
        QVERIFY(!s->state->fullscreen());
        QCOMPARE(close.size(), 0);
        s->state->onKey(Qt::Key_Escape, 0);
        QCOMPARE(close.size(), 1);
        QCOMPARE(full.size(), 2);
    }

    void lockedControlsLetOnlyEscapeThrough()
    {
        auto s = started();
        QSignalSpy close(s->state.get(), &LuVideoPlayerState::closeRequested);
        s->playing(true);
        s->state->lock();
        s->clock->advance(4000);
        QVERIFY(!s->state->controlsVisible()); // the lock button hides like the controls
        // Nothing from here to the Escape may reach the engine. Comparing the number of calls
        // catches any of them, whichever control let it through.
        const qsizetype before = s->engine->calls.size();
        // Locked keys are still reported as handled and bring the overlay back, so the viewer can
        // find the lock button, but playback does not react.
        QVERIFY(s->state->onKey(Qt::Key_Space, 0));
        QVERIFY(s->state->onKey(Qt::Key_Right, 0));
        QVERIFY(s->state->controlsVisible());
        s->state->onVerticalDrag(-100, true);
        s->state->startBoost();
        s->state->onPointerMoved();
        QCOMPARE(s->engine->calls.size(), before);
        QVERIFY(!s->state->hudVolume().has_value());
        s->state->onKey(Qt::Key_Escape, 0);
        QCOMPARE(close.size(), 1);
    }

    void lifecyclePausesAndReports()
    {
        auto s = started();
        s->playing(true);
        // Progress is reported at once without waiting for the 10 s timer, since the application
        // may not come back.
        s->state->onLifecycleInactive();
        QCOMPARE(s->progress->size(), 1);
        QCOMPARE(s->engine->calls.last(), QStringLiteral("pause"));
        s->playing(false);
        // Already paused, so no second pause is sent to the engine.
        s->state->onLifecycleInactive();
        QCOMPARE(s->engine->count("pause"), 1);
    }

    void teardownReportsOnceAndSilencesEverything()
    {
        auto s = started(withNext);
        emit s->engine->durationChanged(100 * kSec);
        s->position(95 * kSec);
        QCOMPARE(s->state->countdown(), 8);
        // The countdown and the progress timer are both running at this point, which makes it the
        // case with the most to stop.
        s->state->teardown();
        QCOMPARE(s->progress->size(), 1);
        QCOMPARE(s->progress->at(0).at(0).toLongLong(), 95 * kSec);
        // Read before the state is reset below, while the borrowed engine pointer can still be
        // used.
        QVERIFY(s->engine->disposed);
        // 30 s is longer than both the 8 s countdown and the 10 s progress period, so a timer that
        // survived would show in the counts.
        s->clock->advance(30000);
        QCOMPARE(s->next->size(), 0);
        QCOMPARE(s->progress->size(), 1);
        // Destroying the state after an explicit teardown must not send the final report a second
        // time.
        s->state.reset();
        QCOMPARE(s->progress->size(), 1);
    }

    void closingWhileOpeningLeavesNothingRunning()
    {
        auto s = started([](LuVideoPlayerState &st) { st.setProperty("startPosition", 10 * kSec); },
                         [](ScriptedEngine &e) { e.holdOpen = true; });
        QVERIFY(!s->state->ready());
        s->state.reset(); // disposal releases the open, which fails into a gone page
        s->clock->advance(60000);
        // Closing before the source is ready sends no progress, not even the final report, because
        // a position of 0 would overwrite the place the viewer had reached.
        QCOMPARE(s->progress->size(), 0);

        // Gone while waiting for the frame size and the start seek.
        auto w = started([](LuVideoPlayerState &st) { st.setProperty("startPosition", 10 * kSec); },
                         [](ScriptedEngine &e) { e.videoWidth.reset(); });
        // The 60 s that follow run past the 6 s limit of the frame-size wait. There is nothing
        // left to compare, so the check is that no timer or resumed step touches the destroyed
        // state.
        w->state.reset();
        w->clock->advance(60000);
        auto d = started([](LuVideoPlayerState &st) { st.setProperty("startPosition", 10 * kSec); });
        // The seek went out at 500 ms, so at 600 ms the session is inside the 800 ms wait for it
        // to land, a different point of suspension from the one above.
        d->clock->advance(600);
        d->state.reset();
        d->clock->advance(60000);
    }
};

// Unlike the rules test, this one creates an application object, because it works with a live
// QObject state, its signals and coroutines.
QTEST_MAIN(PlayerSessionTest)
#include "player_session_test.moc"
