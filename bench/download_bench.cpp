// Downloading a large file from a loopback server: the download manager's client against `curl -o` of the same
// file in the same run (throughput ratio), and the client's peak memory for two file sizes (it should not grow
// with the file).
#include <benchmark/benchmark.h>

#include "core/download_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every iteration fetches the same generated file twice over loopback, first with a curl child
// process and then with DownloadClient inside this process, and the accumulated times become rates
// and a ratio. The file comes from a small server on its own thread, which answers one connection
// at a time. The client's transfer runs on this thread's event loop, where resident memory is
// sampled alongside it. main must create the application and set g_dir before the benchmarks run,
// because the source file and both downloads are placed in that directory.
QTemporaryDir *g_dir = nullptr;

// One file over HTTP/1.1 with its length, sent by the kernel: the server costs next to nothing.
class FileServer
{
public:
    // The port is left at zero, so the kernel picks a free one and getsockname reads it back. It
    // is stored before the thread starts, so url() is valid as soon as the constructor returns.
    explicit FileServer(const QString &path) : m_path(path.toStdString())
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FileServer()
    {
        // The flag alone would not wake a thread blocked in accept. Shutting the listening socket
        // down makes accept fail, serve() returns, and the join can finish.
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/file.mp4").arg(m_port); }

private:
    void serve()
    {
        while (!m_stop) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            char head[8192];
            ssize_t got = 0;
            // A request may arrive in pieces, so the whole buffer is searched after each one and a
            // blank line split between two reads is still found. One byte is kept back for the
            // terminator strstr needs.
            while (got < ssize_t(sizeof head) - 1) {
                const ssize_t n = ::recv(client, head + got, sizeof head - 1 - size_t(got), 0);
                if (n <= 0)
                    break;
                got += n;
                head[got] = 0;
                if (std::strstr(head, "\r\n\r\n"))
                    break;
            }
            // The request's content is not looked at: whatever was asked, the answer is the whole
            // file.
            const int fd = ::open(m_path.c_str(), O_RDONLY);
            struct stat info {};
            ::fstat(fd, &info);
            char answer[256];
            const int len = std::snprintf(answer, sizeof answer,
                                          "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: %lld\r\n"
                                          "Connection: close\r\n\r\n",
                                          static_cast<long long>(info.st_size));
            ::send(client, answer, size_t(len), MSG_NOSIGNAL);
            off_t offset = 0;
            // sendfile may send less than asked and advances offset by what it sent, so the loop
            // resumes from there.
            while (offset < info.st_size) {
                if (::sendfile(client, fd, &offset, size_t(info.st_size - offset)) <= 0)
                    break;
            }
            ::close(fd);
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    std::string m_path;
    int m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The second field of statm is the resident set in pages: 5000 pages of 4096 bytes give 20480000
// bytes. An unreadable file gives 0.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

QString makeFile(qint64 megabytes)
{
    const QString path = g_dir->filePath(QStringLiteral("source-%1.bin").arg(megabytes));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    // An MP4 in outline (file type, movie, media data), so the client takes it for a whole file.
    QByteArray head = block;
    // A box starts with its size, big-endian and counting these eight header bytes, followed by a
    // four-letter type without a terminator.
    const auto box = [&head](qsizetype at, quint32 size, const char *type) {
        qToBigEndian(size, head.data() + at);
        std::memcpy(head.data() + at + 4, type, 4);
    };
    box(0, 16, "ftyp");
    box(16, 16, "moov");
    // The media box covers all that follows the first 32 bytes: for 256 MiB that is 268435456 - 32
    // = 268435424. The size field has 32 bits, which is enough up to 4096 MiB.
    box(32, quint32(megabytes * block.size() - 32), "mdat");
    file.write(head);
    for (qint64 i = 1; i < megabytes; ++i)
        file.write(block);
    return path;
}

// The time covers starting curl and waiting for it to exit, not just the transfer; deleting the
// output is left out.
double curlSeconds(const QString &url, const QString &out)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), out, url});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(out);
    return seconds;
}

struct Ours
{
    double seconds = 0;
    qint64 peakExtra = 0;  // resident bytes above those before the transfer
};

Ours clientSeconds(const QString &url, const QString &out)
{
    lu::DownloadClient client;
    const qint64 before = residentBytes();
    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentBytes()); });
    sampler.start(5);
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    // The closure has to stay alive until the coroutine ends, because the coroutine body reaches
    // its captures through it.
    auto run = [&]() -> QCoro::Task<> {
        co_await client.fetch(url, out, std::make_shared<lu::CancelHandle>(), [&](qint64, qint64) {
            peak = std::max(peak, residentBytes());
        });
        done = true;
    };
    auto task = run();
    // Each pass sleeps until an event arrives. The 5 ms sampler guarantees one, so memory is read
    // and done is checked again even when the transfer is quiet.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Ours result{double(timer.nsecsElapsed()) / 1e9, 0};
    peak = std::max(peak, residentBytes());
    result.peakExtra = peak - before;
    QFile::remove(out);
    return result;
}

void BM_DownloadAgainstCurl(benchmark::State &state)
{
    const qint64 megabytes = state.range(0);
    const QString source = makeFile(megabytes);
    FileServer server(source);
    const QString out = g_dir->filePath(QStringLiteral("out.mp4"));
    double curlTotal = 0;
    double oursTotal = 0;
    qint64 peak = 0;
    // Warm the page cache once, so neither side pays for the first read of the source.
    curlSeconds(server.url(), out);
    for (auto _ : state) {
        const double curl = curlSeconds(server.url(), out);
        const Ours ours = clientSeconds(server.url(), out);
        curlTotal += curl;
        oursTotal += ours.seconds;
        peak = std::max(peak, ours.peakExtra);
        // Only the client's transfer is reported as the iteration's time; curl's share shows up in
        // the counters alone.
        state.SetIterationTime(ours.seconds);
    }
    const double n = double(state.iterations());
    state.counters["client_MBps"] = double(megabytes) / (oursTotal / n);
    state.counters["curl_MBps"] = double(megabytes) / (curlTotal / n);
    // Above 1 the client is faster: 0.6 s for curl against 0.5 s for the client gives 1.2.
    state.counters["throughput_vs_curl"] = curlTotal / oursTotal;
    state.counters["peak_extra_MiB"] = double(peak) / (1024.0 * 1024.0);
}

BENCHMARK(BM_DownloadAgainstCurl)->Arg(256)->Arg(1024)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
