// Time from process start to the first frame on screen, for the client and for a bare Qt Quick window,
// measured in the same run so that the ratio means something on any machine.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "stats.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

std::vector<double> g_client;
std::vector<double> g_bare;

double firstFrameSeconds(const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LUMORA_FIRST_FRAME_MARK"), QStringLiteral("1"));
    env.insert(QStringLiteral("LUMORA_CLOSE_AFTER_MS"), QStringLiteral("0"));
    // A runtime folder of its own: a client the user has open would otherwise take each start over.
    static QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(program, {});
    QByteArray out;
    double seconds = -1;
    while (p.waitForReadyRead(30000)) {
        out += p.readAllStandardOutput();
        if (out.contains("first-frame")) {
            seconds = double(timer.nsecsElapsed()) / 1e9;
            break;
        }
    }
    p.waitForFinished(30000);
    return seconds;
}

void run(benchmark::State &state, const QString &program, std::vector<double> &samples)
{
    for (auto _ : state) {
        const double s = firstFrameSeconds(program);
        if (s < 0) {
            state.SkipWithError("no first frame (is DISPLAY set?)");
            return;
        }
        samples.push_back(s);
        state.SetIterationTime(s);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIsSet("LUMORA_BENCH_RUNS") ? qEnvironmentVariableIntValue("LUMORA_BENCH_RUNS") : 15;
    benchmark::RegisterBenchmark("first_frame/bare_window", [](benchmark::State &s) { run(s, QStringLiteral(BARE_PROGRAM), g_bare); })
        ->UseManualTime()->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("first_frame/lumora", [](benchmark::State &s) { run(s, QStringLiteral(LUMORA_PROGRAM), g_client); })
        ->UseManualTime()->Iterations(1)->Repetitions(runs)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double client = bench::median(g_client);
    const double bare = bench::median(g_bare);
    std::printf("median first frame: lumora %.0f ms, bare window %.0f ms, ratio %.2f (%zu and %zu runs)\n",
                client * 1000, bare * 1000, bare > 0 ? client / bare : 0.0, g_client.size(), g_bare.size());
    return 0;
}
