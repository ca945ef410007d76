// Playing 30 s of a 1080p and of a 720p H.264 clip with software decoding: our engine drawing into a Qt Quick window,
// and the mpv command-line player on the same file, in the same run. Each case is a child process, so its CPU time and peak
// memory come from the kernel's accounting of that process alone (wait4).
#include "engine/mpv_engine.h"
#include "engine/mpv_library.h"
#include "engine/mpv_video_item.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "stats.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <optional>
#include <vector>

// Started normally, the program is the parent: it prepares the clips, runs the engine and the mpv
// player in turn as child processes, and compares medians of the runs that succeeded. Started with
// --engine-case, the same executable is the child that plays one clip through MpvEngine in a
// window. CPU time, memory and wall time are measured from outside by spawnMeasured. First-frame
// time and dropped frames come back through files, which the parent reads into the same Sample for
// both players, so the reporting code treats them alike.
extern char **environ;

namespace {

// Both players stop here, the engine by its reported position and mpv by --end. The clips are
// generated 4 s longer, so neither should reach the end of the file first.
constexpr int kPlaySeconds = 30;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The command-line player reports the frames it dropped only on a terminal: this script writes the count out.
constexpr char kDropScript[] = R"(local dropped = 0
mp.observe_property("frame-drop-count", "number", function(_, v) if v then dropped = v end end)
mp.register_event("shutdown", function()
  local f = io.open(os.getenv("LUMORA_MPV_DROPPED"), "w")
  if f then f:write(tostring(dropped)) f:close() end
end)
)";

// In firstFrameMs and droppedFrames, -1 means that nothing was measured, since 0 dropped frames is
// a real result.
struct Sample {
    double cpuSeconds = 0;
    double maxRssMb = 0;
    double firstFrameMs = -1;
    double wallSeconds = 0;
    double droppedFrames = -1;
    bool ok = false;
};

// ---- the engine case, run in a child process ----

QCoro::Task<> openAndPlay(lu::MpvEngine *engine, QUrl media, bool *failed)
{
    // The caller does not await this coroutine, so an exception has to be handled here: it is
    // turned into the caller's flag and an end to the event loop.
    try {
        co_await engine->open(media);
        co_await engine->play();
    } catch (const lu::MediaEngineError &e) {
        std::fprintf(stderr, "player_bench: %s\n", e.what());
        *failed = true;
        QCoreApplication::exit(1);
    }
}

// Expects the clip in argv[2] and the result file in argv[3]. Playback runs inside app.exec(),
// which ends at the target position, at the end of the clip, on an error or on the timeout. The
// exit status is 0 only if nothing failed and a frame was rendered.
int runEngineCase(int argc, char **argv)
{
    const QString media = QString::fromLocal8Bit(argv[2]);
    const QString resultPath = QString::fromLocal8Bit(argv[3]);
    // The graphics API has to be chosen before the first Qt Quick window sets up its scene graph.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Qt is shown only the program name, not the case's own arguments. It keeps a reference to
    // this count, so the variable has to live as long as the application.
    int appArgc = 1;
    // Constructing the application applies the environment's locale, so the numeric locale can be
    // reset only after this line.
    QGuiApplication app(appArgc, argv);
    // libmpv parses numbers the C way; the program's entry does the same.
    std::setlocale(LC_NUMERIC, "C");
    (void)argc;

    // Declared before the window, so at the end of the function the window and the item drawing
    // from the engine are destroyed first.
    lu::MpvEngine engine(lu::MpvEngine::Output::Surface);
    // LUMORA_BENCH_HWDEC=auto: the program's default hardware decoding preference (hwdec=auto-safe, software where
    // the machine has no decoder), instead of the software decoding the command-line player is run with.
    if (qEnvironmentVariable("LUMORA_BENCH_HWDEC") == QLatin1String("auto"))
        engine.setHardwareDecoding(true);
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(kWidth, kHeight);
    auto *item = new lu::MpvVideoItem(window.contentItem());
    item->setSize(QSizeF(kWidth, kHeight));
    item->setEngine(&engine);
    window.show();

    QElapsedTimer sinceOpen;
    double firstFrameMs = -1;
    bool failed = false;
    // With app as context the handler runs on the main thread, whichever thread renders the frame.
    // The check keeps the first frame's time if the signal comes again.
    QObject::connect(item, &lu::MpvVideoItem::firstFrameRendered, &app, [&] {
        if (firstFrameMs < 0)
            firstFrameMs = double(sinceOpen.nsecsElapsed()) / 1e6;
    });
    // Positions are in microseconds, so playback ends at 30000000.
    QObject::connect(&engine, &lu::MpvEngine::positionChanged, &app, [](qint64 us) {
        if (us >= qint64(kPlaySeconds) * 1000000)
            QCoreApplication::quit();
    });
    QObject::connect(&engine, &lu::MpvEngine::completedChanged, &app, [](bool done) {
        if (done)
            QCoreApplication::quit();
    });
    QObject::connect(&engine, &lu::MpvEngine::errorOccurred, &app, [&](const QString &text) {
        std::fprintf(stderr, "player_bench: %s\n", qPrintable(text));
        failed = true;
        QCoreApplication::exit(1);
    });
    // A playback that stalls would otherwise keep the parent waiting forever. The limit is (30 +
    // 60) * 1000 ms, or 90 s from here.
    QTimer::singleShot((kPlaySeconds + 60) * 1000, &app, [&] {
        failed = true;
        QCoreApplication::exit(1);
    });
    // Diagnostics: mpv's frame counters once a second, on standard error.
    QTimer trace;
    if (qEnvironmentVariableIsSet("LUMORA_BENCH_TRACE")) {
        QObject::connect(&trace, &QTimer::timeout, &app, [&] {
            std::fprintf(stderr, "t=%.1f pos=%.2f dropped=%lld decoder-dropped=%lld delayed=%lld fps=%.1f\n",
                         double(sinceOpen.elapsed()) / 1000, double(engine.currentPositionUs()) / 1e6,
                         engine.mpvProperty(QStringLiteral("frame-drop-count")).toLongLong(),
                         engine.mpvProperty(QStringLiteral("decoder-frame-drop-count")).toLongLong(),
                         engine.mpvProperty(QStringLiteral("vo-delayed-frame-count")).toLongLong(),
                         engine.mpvProperty(QStringLiteral("estimated-display-fps")).toDouble());
        });
        trace.start(1000);
    }
    // The client loads the player's library when a title's page opens, well before play is pressed.
    if (!lu::loadMpvLibrary()) {
        std::fprintf(stderr, "player_bench: %s\n", qPrintable(lu::mpvLibraryError()));
        return 1;
    }
    // The clock starts after the library is loaded, so the first-frame time covers opening and
    // decoding but not the loading.
    sinceOpen.start();
    // The returned task is dropped, yet the coroutine goes on from the event loop after its first
    // suspension. It holds pointers to engine and failed, which is fine because both live in this
    // frame until after app.exec().
    openAndPlay(&engine, QUrl::fromLocalFile(media), &failed);
    app.exec();
    // The counter belongs to the running player, so it is read before dispose().
    const qint64 dropped = engine.mpvProperty(QStringLiteral("frame-drop-count")).toLongLong();
    engine.dispose();

    QFile out(resultPath);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    // One line with two fields, such as "412.3 7" for 412.3 ms and 7 dropped frames; engineCase
    // splits it at the space. Without a rendered frame the first field is -1.0.
    out.write(QByteArray::number(firstFrameMs, 'f', 1) + ' ' + QByteArray::number(dropped) + '\n');
    return failed || firstFrameMs < 0 ? 1 : 0;
}

// ---- the parent ----

// Standard output and error of the child go to outputPath (or nowhere).
std::optional<Sample> spawnMeasured(const std::vector<QByteArray> &args, const QByteArray &outputPath = "/dev/null")
{
    // The pointers refer to the byte arrays in args, which outlive the spawn. posix_spawnp finds
    // the end of the list by the null pointer added last.
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions are carried out in the order they are added. Standard output must be redirected
    // first, because duplicating it earlier would tie standard error to the parent's own output.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    // A name without a slash, such as mpv, is looked up in PATH, while the path of this program is
    // used as it is. Failure is reported as a nonzero return value.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    // Waiting for this pid both reaps the child and fills in its resource usage, so earlier
    // children do not add to the figures as they would with getrusage(RUSAGE_CHILDREN).
    if (wait4(pid, &status, 0, &usage) != pid)
        return std::nullopt;
    Sample s;
    s.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    // Seconds and microseconds are summed apart: 12 s + 3 s and 400000 + 250000 µs give 15.65 s.
    s.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                   + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux reports ru_maxrss in KiB, so this gives MiB.
    s.maxRssMb = double(usage.ru_maxrss) / 1024.0;
    // Any normal exit passes here, whatever its code; only a child ended by a signal does not. The
    // callers then decide from the measurements they can read.
    s.ok = WIFEXITED(status);
    return s;
}

bool ensureClip(const QString &path, const QString &size)
{
    // A missing file has size 0 too, so only a clip with content is reused.
    if (QFileInfo(path).size() > 0)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::printf("generating %s (%s, %d s) ...\n", qPrintable(path), qPrintable(size), kPlaySeconds + 4);
    std::fflush(stdout);
    // ffmpeg writes under another name and the clip gets its final one only after success. An
    // interrupted run therefore leaves nothing that the size check above would take for a finished
    // clip. The .mp4 ending tells ffmpeg which container to write.
    const QString partial = path + QStringLiteral(".part.mp4");
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=30").arg(size),
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                  QString::number(kPlaySeconds + 4), "-c:v", "libx264", "-preset", "veryfast", "-crf", "23",
                  "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart", partial});
    // There is no time limit on the encoding. The wait also returns false when ffmpeg cannot be
    // started.
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        return false;
    return QFile::rename(partial, path);
}

Sample engineCase(const QByteArray &self, const QString &clip, const QString &resultPath)
{
    // The old result goes first, so a child that dies before writing cannot be credited with the
    // previous run's numbers.
    QFile::remove(resultPath);
    Sample s = spawnMeasured({self, "--engine-case", clip.toLocal8Bit(), resultPath.toLocal8Bit()},
                             (resultPath + QStringLiteral(".log")).toLocal8Bit())
                   .value_or(Sample{});
    QFile result(resultPath);
    if (s.ok && result.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = result.readAll().trimmed().split(' ');
        s.firstFrameMs = fields.value(0).toDouble();
        s.droppedFrames = fields.value(1).toDouble();
        // The child writes its result even when no frame appeared; the negative time then marks
        // the run as failed.
        s.ok = s.firstFrameMs >= 0;
    } else {
        s.ok = false;
    }
    return s;
}

// The command-line player with the same decoding, no scripts or configuration, OpenGL through EGL on the same
// display (its build has no GLX context). The time to the first frame comes from its log: from the moment it
// starts opening the file to the first frame it has shown.
Sample cliCase(const QString &clip, const QString &logPath, const QString &outputPath, const QString &scriptPath)
{
    QFile::remove(logPath);
    const QString droppedPath = logPath + QStringLiteral(".dropped");
    QFile::remove(droppedPath);
    // The drop script takes its output path from the environment, which spawnMeasured passes on to
    // the child. It has to be set before the spawn.
    qputenv("LUMORA_MPV_DROPPED", droppedPath.toLocal8Bit());
    Sample s = spawnMeasured({"mpv", "--no-config", "--load-scripts=no", "--script=" + scriptPath.toLocal8Bit(),
                              "--osc=no", "--ytdl=no", "--hwdec=no",
                              "--vo=gpu", "--gpu-api=opengl", "--gpu-context=x11egl", "--gpu-sw",
                              "--geometry=" + QByteArray::number(kWidth) + 'x' + QByteArray::number(kHeight),
                              "--end=" + QByteArray::number(kPlaySeconds), "--log-file=" + logPath.toLocal8Bit(),
                              clip.toLocal8Bit()},
                             outputPath.toLocal8Bit())
                   .value_or(Sample{});
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return s;
    // Captures the seconds at the start of a log line, allowing for the padding inside the
    // bracket.
    static const QRegularExpression stamp(QStringLiteral("^\\[\\s*([0-9.]+)\\]"));
    double opening = -1;
    double shown = -1;
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine());
        const auto m = stamp.match(line);
        if (!m.hasMatch())
            continue;
        // Only the first match of each message counts. Opening at 0.120 and shown at 0.385 give
        // (0.385 - 0.120) * 1000 = 265 ms.
        if (opening < 0 && line.contains(QLatin1String("] Opening ")))
            opening = m.captured(1).toDouble();
        if (shown < 0 && line.contains(QLatin1String("first video frame after restart shown")))
            shown = m.captured(1).toDouble();
    }
    QFile dropped(droppedPath);
    if (dropped.open(QIODevice::ReadOnly))
        s.droppedFrames = dropped.readAll().trimmed().toDouble();
    // The player exits with 2 when a stream (here the missing sound device) failed; the video played.
    if (opening >= 0 && shown >= opening)
        s.firstFrameMs = (shown - opening) * 1000;
    s.ok = s.ok && s.firstFrameMs >= 0;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // Checked before anything else, so that a child goes straight to its case and does not prepare
    // clips or spawn children of its own.
    if (argc >= 4 && qstrcmp(argv[1], "--engine-case") == 0)
        return runEngineCase(argc, argv);

    if (qEnvironmentVariable("DISPLAY").isEmpty()) {
        std::fprintf(stderr, "player_bench: needs a display (run it through scripts/bench)\n");
        return 1;
    }
    const QString dir = QStringLiteral(LUMORA_BENCH_MEDIA_DIR);
    QDir().mkpath(dir);
    const QString script = dir + QStringLiteral("/dropped-frames.lua");
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly) || f.write(kDropScript) < 0)
            return 1;
    }
    // Three runs unless the variable is set; a value of 0, a negative one or text that is not a
    // number counts as one run.
    const int runs = qEnvironmentVariableIsSet("LUMORA_BENCH_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("LUMORA_BENCH_RUNS")) : 3;
    // The child is started by absolute path, so the spawn does not search PATH for it.
    const QByteArray self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toLocal8Bit();

    struct Scenario {
        const char *label;
        QString size;
        QString clip;
    };
    // 1080p saturates both cores here (the ratio then hides dropped frames); 720p leaves room, so dropped frames
    // show what each player fails to keep up with.
    const Scenario scenarios[] = {
        {"1080p", QStringLiteral("1920x1080"), dir + QStringLiteral("/clip-1080p.mp4")},
        {"720p", QStringLiteral("1280x720"), dir + QStringLiteral("/clip-720p.mp4")},
    };
    int failures = 0;
    for (const Scenario &scenario : scenarios) {
        if (!ensureClip(scenario.clip, scenario.size)) {
            std::fprintf(stderr, "player_bench: could not generate the clip with ffmpeg\n");
            return 1;
        }
        std::vector<Sample> engine, cli;
        for (int i = 0; i < runs; ++i) {
            // Alternate, so that warm caches and background load favour neither.
            const Sample e = engineCase(self, scenario.clip, dir + QStringLiteral("/engine-result.txt"));
            const Sample c = cliCase(scenario.clip, dir + QStringLiteral("/mpv.log"), dir + QStringLiteral("/mpv-output.txt"),
                                     script);
            std::printf("%s run %d: engine %s cpu %.2f s rss %.0f MB first frame %.0f ms, %.0f dropped | mpv %s cpu "
                        "%.2f s rss %.0f MB first frame %.0f ms, %.0f dropped\n",
                        scenario.label, i + 1, e.ok ? "ok" : "FAILED", e.cpuSeconds, e.maxRssMb, e.firstFrameMs,
                        e.droppedFrames, c.ok ? "ok" : "FAILED", c.cpuSeconds, c.maxRssMb, c.firstFrameMs, c.droppedFrames);
            std::fflush(stdout);
            if (e.ok)
                engine.push_back(e);
            if (c.ok)
                cli.push_back(c);
        }
        // Medians need at least one good run on each side. Without that the scenario counts as a
        // failure and is skipped, and the next one still runs.
        if (engine.empty() || cli.empty()) {
            std::fprintf(stderr, "player_bench: a case failed every %s run\n", scenario.label);
            ++failures;
            continue;
        }
        // The member pointer picks the field, so one helper serves all rows. Both vectors are
        // known to be non-empty by now.
        const auto med = [](const std::vector<Sample> &v, double Sample::*field) {
            std::vector<double> values;
            for (const Sample &s : v)
                values.push_back(s.*field);
            return bench::median(values);
        };
        struct Row {
            const char *name;
            double Sample::*field;
            const char *unit;
        };
        const Row rows[] = {
            {"CPU time (user+sys)", &Sample::cpuSeconds, "s"},
            {"peak memory (max RSS)", &Sample::maxRssMb, "MB"},
            {"open to first frame", &Sample::firstFrameMs, "ms"},
            {"dropped frames", &Sample::droppedFrames, ""},
            {"wall time", &Sample::wallSeconds, "s"},
        };
        std::printf("\n%d s of %s H.264 at 30 fps, software decoding, %dx%d window, medians of %zu and %zu runs\n",
                    kPlaySeconds, qPrintable(scenario.size), kWidth, kHeight, engine.size(), cli.size());
        std::printf("%-24s %12s %12s %8s\n", "", "engine", "mpv", "ratio");
        for (const Row &r : rows) {
            const double a = med(engine, r.field);
            const double b = med(cli, r.field);
            // mpv may well drop no frames; the ratio is then printed as 0.00 instead of dividing
            // by zero.
            std::printf("%-24s %9.1f %-2s %9.1f %-2s %8.2f\n", r.name, a, r.unit, b, r.unit, b > 0 ? a / b : 0.0);
        }
        std::printf("\n");
        const double cpu = med(engine, &Sample::cpuSeconds);
        const double cliCpu = med(cli, &Sample::cpuSeconds);
        // The size string selects the summary rows, so it has to match the one in scenarios: 1080p
        // fills rows 3 and 4, the other size row 6.
        if (scenario.size == QLatin1String("1920x1080")) {
            const double first = med(engine, &Sample::firstFrameMs);
            const double cliFirst = med(cli, &Sample::firstFrameMs);
            bench::tableRow(3, "player CPU, 30 s of 1080p", bench::format("%.1f s", cpu), bench::format("mpv %.1f s", cliCpu),
                            bench::format("%.2fx", cpu / cliCpu), "<= 1.15x", cpu / cliCpu <= 1.15);
            bench::tableRow(4, "player open to first frame", bench::format("%.0f ms", first),
                            bench::format("mpv %.0f ms", cliFirst), bench::format("%.2fx", first / cliFirst), "<= 1.2x",
                            first / cliFirst <= 1.2);
        } else {
            const double dropped = med(engine, &Sample::droppedFrames);
            const double cliDropped = med(cli, &Sample::droppedFrames);
            // Both conditions have to hold: at 1.10x CPU, 3 drops against mpv's 3 meet the target,
            // but 4 against 3 do not.
            bench::tableRow(6, "player CPU and drops, 720p", bench::format("%.1f s, %.0f dropped", cpu, dropped),
                            bench::format("mpv %.1f s, %.0f dropped", cliCpu, cliDropped),
                            bench::format("%.2fx", cpu / cliCpu), "<= 1.15x, drops <= mpv",
                            cpu / cliCpu <= 1.15 && dropped <= cliDropped);
        }
    }
    // Only a scenario without usable runs makes the status nonzero here; a missed target is not
    // counted in failures.
    return failures ? 1 : 0;
}
