// Start-up, measured against references in the same run so that the ratios mean something on any machine:
// - process start to the first frame, for the client and for a bare Qt Quick window with one Text;
// - process start to the home page painted from the offline copy, against the client's own first frame;
// - resident memory with the home page shown, against the bare window left open.
// The client runs in a home of its own that a first run against the demo service has filled with the offline copy.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "demo_service.h"
#include "stats.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Launch {
    double firstFrameMs = -1;
    double homePaintedMs = -1;
    double rssMb = -1;
};

QProcessEnvironment environment(const QString &home, const QString &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LUMORA_FIRST_FRAME_MARK"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // A runtime folder of its own: a client the user has open would otherwise take each start over.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression re(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const auto m = re.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : -1;
}

// Starts the program and waits for its marks. With `settleMs`, the resident memory is read that long after the
// last mark wanted. The program is then closed through its window (LUMORA_CLOSE_AFTER_MS).
Launch launch(const QString &program, QProcessEnvironment env, const QStringList &args, bool wantHome, int settleMs)
{
    env.insert(QStringLiteral("LUMORA_CLOSE_AFTER_MS"), QString::number(settleMs > 0 ? settleMs + 4000 : 0));
    if (settleMs > 0)
        env.insert(QStringLiteral("LUMORA_KEEP_OPEN"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    Launch result;
    QByteArray out;
    while ((result.firstFrameMs < 0 || (wantHome && result.homePaintedMs < 0)) && p.waitForReadyRead(30000)) {
        out += p.readAllStandardOutput();
        const double now = double(timer.nsecsElapsed()) / 1e6;
        if (result.firstFrameMs < 0 && out.contains("first-frame"))
            result.firstFrameMs = now;
        if (result.homePaintedMs < 0 && out.contains("home-painted"))
            result.homePaintedMs = now;
    }
    if (settleMs > 0 && result.firstFrameMs >= 0) {
        QThread::msleep(settleMs);
        result.rssMb = residentMb(p.processId());
        p.terminate();
    }
    if (!p.waitForFinished(30000))
        p.kill();
    p.waitForFinished(5000);
    return result;
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIsSet("LUMORA_BENCH_RUNS") ? std::max(1, qEnvironmentVariableIntValue("LUMORA_BENCH_RUNS")) : 15;
    QTemporaryDir dir;
    QProcess service;
    const QString base = bench::startDemoService(service, dir.filePath(QStringLiteral("service")));
    if (base.isEmpty()) {
        std::fprintf(stderr, "startup_bench: the demo service did not start\n");
        return 1;
    }
    const QProcessEnvironment env = environment(dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("runtime")));
    const QString client = QStringLiteral(LUMORA_PROGRAM);
    const QString bare = QStringLiteral(BARE_PROGRAM);
    const QStringList clientArgs{QStringLiteral("--api-base"), base};

    // The first run fills the offline copy and the image cache.
    if (launch(client, env, clientArgs, true, 3000).homePaintedMs < 0) {
        std::fprintf(stderr, "startup_bench: the client never painted its home page\n");
        return 1;
    }

    std::vector<double> clientFirst, bareFirst, homeAfterFirst, clientRss, bareRss;
    for (int i = 0; i < runs; ++i) {
        // Alternate, so that warm caches and background load favour neither.
        const Launch b = launch(bare, env, {}, false, 0);
        const Launch c = launch(client, env, clientArgs, true, 0);
        if (b.firstFrameMs >= 0)
            bareFirst.push_back(b.firstFrameMs);
        if (c.firstFrameMs >= 0 && c.homePaintedMs >= 0) {
            clientFirst.push_back(c.firstFrameMs);
            homeAfterFirst.push_back(c.homePaintedMs - c.firstFrameMs);
        }
    }
    // Memory once the home page's posters are in and the page has settled.
    for (int i = 0; i < 3; ++i) {
        const Launch b = launch(bare, env, {}, false, 5000);
        const Launch c = launch(client, env, clientArgs, true, 5000);
        if (b.rssMb > 0)
            bareRss.push_back(b.rssMb);
        if (c.rssMb > 0)
            clientRss.push_back(c.rssMb);
    }
    service.terminate();
    service.waitForFinished(5000);
    if (clientFirst.empty() || bareFirst.empty() || clientRss.empty() || bareRss.empty()) {
        std::fprintf(stderr, "startup_bench: no first frame or no memory reading (is DISPLAY set?)\n");
        return 1;
    }

    const double first = bench::median(clientFirst);
    const double bareMs = bench::median(bareFirst);
    const double home = bench::median(homeAfterFirst);
    const double rss = bench::median(clientRss);
    const double bareMb = bench::median(bareRss);
    std::printf("median first frame: lumora %.0f ms, bare window %.0f ms, ratio %.2f (%zu and %zu runs)\n", first,
                bareMs, first / bareMs, clientFirst.size(), bareFirst.size());
    std::printf("median home painted from the offline copy: %.0f ms after the first frame\n", home);
    std::printf("resident memory with the home shown: lumora %.0f MB, bare window %.0f MB, difference %.0f MB\n", rss,
                bareMb, rss - bareMb);

    bench::tableRow(1, "start to first frame", bench::format("%.0f ms", first), bench::format("bare window %.0f ms", bareMs),
                    bench::format("%.2fx", first / bareMs), "<= 1.3x", first / bareMs <= 1.3);
    bench::tableRow(2, "start to cached home painted", bench::format("%.0f ms", first + home),
                    bench::format("own first frame %.0f ms", first), bench::format("+%.0f ms", home), "<= +150 ms",
                    home <= 150);
    // The difference before this round's work: 244 MB with the home shown against 122 MB for the bare window.
    constexpr double kDifferenceBefore = 122;
    bench::tableRow(7, "resident memory, home shown", bench::format("%.0f MB", rss), bench::format("bare window %.0f MB", bareMb),
                    bench::format("+%.0f MB (was +%.0f)", rss - bareMb, kDifferenceBefore),
                    bench::format("<= +%.0f MB (half)", kDifferenceBefore / 2), rss - bareMb <= kDifferenceBefore / 2);
    return 0;
}
