// The libmpv engine on real media (generated with ffmpeg), served over HTTP from 127.0.0.1, without any output.
#include "engine/mpv_engine.h"
#include "engine/mpv_library.h"
#include "fake_service.h"
#include "recording_proxy.h"

#include <QFile>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace lu;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

// Eight seconds in microseconds, the unit of the engine's positions. It must match the "-t 8"
// given to ffmpeg in initTestCase.
constexpr qint64 kClipUs = 8'000'000;

// Three results are possible: completed, threw, or neither in time. Only MediaEngineError sets
// threw; a different exception leaves finished false, so it looks like a timeout and satisfies
// neither succeeds() nor throws().
struct Outcome {
    bool finished = false;
    bool threw = false;
    QString error;
};

// The shared pointer is taken by value, so the coroutine keeps the outcome alive even after
// settle() has given up and returned.
QCoro::Task<> watch(QCoro::Task<> task, std::shared_ptr<Outcome> out)
{
    try {
        co_await std::move(task);
    } catch (const MediaEngineError &e) {
        out->threw = true;
        out->error = QString::fromUtf8(e.what());
    }
    out->finished = true;
}

// Runs an engine operation on the event loop; the outcome stays unfinished when it neither completes nor throws in
// time (the watcher keeps its own state, so a late completion is harmless).
std::shared_ptr<Outcome> start(QCoro::Task<> task)
{
    auto out = std::make_shared<Outcome>();
    // The returned task is dropped and the coroutine runs on by itself; the outcome is the only
    // link back to it.
    watch(std::move(task), out);
    return out;
}

// qWaitFor's own result is ignored because a timeout already shows as finished being false. The
// return value is a copy, so a late completion does not change it.
Outcome settle(QCoro::Task<> task, int timeoutMs = 15000)
{
    auto out = start(std::move(task));
    (void)QTest::qWaitFor([&] { return out->finished; }, timeoutMs);
    return *out;
}

bool succeeds(QCoro::Task<> task)
{
    const Outcome out = settle(std::move(task));
    if (!out.finished || out.threw)
        qWarning("operation %s: %s", out.finished ? "failed" : "did not finish", qPrintable(out.error));
    return out.finished && !out.threw;
}

// A timeout does not count as a failure of the operation: an open that hangs where it should be
// refused makes the test fail.
bool throws(QCoro::Task<> task, int timeoutMs = 15000)
{
    const Outcome out = settle(std::move(task), timeoutMs);
    return out.finished && out.threw;
}

// Gives the first match in mpv's track list, or an empty map, on which the callers' lookups then
// fail their comparisons.
QVariantMap trackOfType(const MpvEngine &engine, const QString &type)
{
    for (const QVariant &t : engine.mpvProperty(QStringLiteral("track-list")).toList()) {
        if (t.toMap().value(QStringLiteral("type")).toString() == type)
            return t.toMap();
    }
    return {};
}

// HTTPS on loopback with a self-signed certificate, made with openssl when the test starts. Every path answers
// with the body it was given; only a client that accepts the certificate gets as far as a request.
class SelfSignedServer : public QTcpServer
{
public:
    // Body by path, filled in by the test; a path that is not listed answers 404.
    QHash<QString, QByteArray> bodies;
    // Counts requests whose headers arrived complete after decryption, so it stays 0 for a client
    // that breaks off the handshake.
    int requests = 0;

    bool setUp(const QString &dir)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return false;
        QFile cert(dir + "/cert.pem");
        QFile key(dir + "/key.pem");
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return false;
        m_cert = QSslCertificate(&cert, QSsl::Pem);
        m_key = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
        // No port is given, so the system picks a free one; url() is therefore meaningful only
        // after this has succeeded.
        return !m_cert.isNull() && !m_key.isNull() && listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }

protected:
    // Takes the raw descriptor over so that the connection is a TLS socket from the start. The
    // socket belongs to the server and deletes itself once disconnected.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_cert);
        socket->setPrivateKey(m_key);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            // A request may arrive in several pieces, so they are collected until the blank line
            // that ends the headers.
            m_pending[socket] += socket->readAll();
            if (!m_pending[socket].contains("\r\n\r\n"))
                return;
            ++requests;
            // "GET /media/clip.mp4 HTTP/1.1" split at spaces has the path at index 1. take() also
            // forgets the collected bytes.
            const QString path = QString::fromLatin1(m_pending.take(socket).split(' ').value(1));
            const auto body = bodies.constFind(path);
            const QByteArray head = body == bodies.cend()
                ? QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                : "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body->size())
                      + "\r\nConnection: close\r\n\r\n";
            socket->write(head + (body == bodies.cend() ? QByteArray() : *body));
            // Closes only after the bytes just written have gone out, so the body is not cut
            // short.
            socket->disconnectFromHost();
        });
        // Comes last: the certificate and key must be set before the handshake, and the handlers
        // must be in place before data can arrive.
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_cert;
    QSslKey m_key;
    QHash<QSslSocket *, QByteArray> m_pending;
};

} // namespace

// The clip and the HTTP service are made once and shared; each test builds its own engine without
// output. Most tests attach signal spies, run operations through succeeds() or throws(), and then
// use the QTRY macros for what mpv reports later, since the end of an operation and the signals
// that follow from it are separate events.
class MpvEngineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A child of the test object, which deletes it.
    FakeService *m_service = nullptr;
    QString m_clipPath;

    QUrl clipUrl() const { return m_service->url(QStringLiteral("/media/clip.mp4")); }

private slots:
    // libmpv refuses to create a player unless LC_NUMERIC is "C", and constructing the application
    // object takes the locale from the environment on Unix. The setting therefore has to come
    // after that object and before the first engine.
    void initTestCase()
    {
        // What the program's entry does once the application object exists.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_dir.isValid());
        m_clipPath = m_dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        // At 25 frames a second, 8 seconds are 200 frames of 40 ms each. That is below x264's
        // default keyframe interval of 250, so a seek that stopped at keyframes would fall back to
        // the start. "faststart" puts the index at the front, so a stream can begin without
        // fetching the end of the file.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                      "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "8", "-c:v", "libx264",
                      "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-movflags",
                      "+faststart", m_clipPath});
        QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
        QFile clip(m_clipPath);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QByteArray media = clip.readAll();

        m_service = new FakeService(this);
        m_service->on("GET", QStringLiteral("/media/clip.mp4"),
                      FakeResponse::empty().withHeader("Content-Type", "video/mp4").withParts({media}, 0));
        // The single cue lasts as long as the clip.
        m_service->on("GET", QStringLiteral("/subs/en.vtt"),
                      FakeResponse::text(QStringLiteral("WEBVTT\n\n00:00.000 --> 00:08.000\nHello there\n"))
                          .withHeader("Content-Type", "text/vtt"));
        // For opens that must still be pending when the engine goes away, as in
        // disposeWhileOpening.
        m_service->on("GET", QStringLiteral("/media/never.mp4"), FakeResponse::silence());
    }

    // Keeps each test's lastRequest() and requestCount() checks free of the requests made by the
    // test before it.
    void init() { m_service->clearRequests(); }

    // libmpv drags in a couple of hundred libraries: the program must not load it until a player needs it.
    void libmpvLoadsWithTheFirstEngine()
    {
        // Linux lists the files mapped into the process here, which shows whether the library is
        // loaded without asking the engine.
        const auto mapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libmpv.so");
        };
        // Holds only while no engine has been made in this process. Qt Test runs the slots in the
        // order they are declared, so this test has to stay the first one.
        QVERIFY(!mapped());
        MpvEngine engine(MpvEngine::Output::Headless);
        QVERIFY(mapped());
        QVERIFY(lu::mpvLibraryError().isEmpty());
    }

    void opensAndPlays_data()
    {
        QTest::addColumn<bool>("overHttp");
        QTest::newRow("http") << true;
        QTest::newRow("local file") << false;
    }
    void opensAndPlays()
    {
        QFETCH(bool, overHttp);
        MpvEngine engine(MpvEngine::Output::Headless);
        // The spies are attached before the open, because some of these signals can arrive while
        // it is still running.
        QSignalSpy duration(&engine, &MpvEngine::durationChanged);
        QSignalSpy params(&engine, &MpvEngine::videoParamsChanged);
        QSignalSpy playing(&engine, &MpvEngine::playingChanged);
        QSignalSpy buffer(&engine, &MpvEngine::bufferChanged);
        QVERIFY(succeeds(engine.open(overHttp ? clipUrl() : QUrl::fromLocalFile(m_clipPath))));
        if (overHttp)
            QCOMPARE(m_service->lastRequest().path, QStringLiteral("/media/clip.mp4"));

        QTRY_VERIFY(!duration.isEmpty());
        // The length need not be exactly 8 seconds: AAC codes sound in blocks of 1024 samples,
        // about 23 ms at 44.1 kHz, so the track can end a little off.
        QVERIFY(qAbs(duration.last().at(0).toLongLong() - kClipUs) < 100'000);
        QVERIFY(succeeds(engine.play()));
        QTRY_VERIFY(!playing.isEmpty() && playing.last().at(0).toBool());
        QTRY_VERIFY(engine.currentPositionUs() > 300'000);
        QTRY_VERIFY(!params.isEmpty());
        QCOMPARE(params.last(), (QVariantList{160, 120}));
        QCOMPARE(engine.currentVideoWidth(), std::optional<int>(160));
        // Both sides are read again on each try, so the buffered end is compared with the position
        // of that moment.
        QTRY_VERIFY(!buffer.isEmpty() && buffer.last().at(0).toLongLong() > engine.currentPositionUs());

        QVERIFY(succeeds(engine.pause()));
        QTRY_VERIFY(!playing.last().at(0).toBool());
        // From the paused state this must start playback, the opposite of the call before it.
        QVERIFY(succeeds(engine.playOrPause()));
        QTRY_VERIFY(playing.last().at(0).toBool());

        QVERIFY(succeeds(engine.setRate(1.5)));
        QCOMPARE(engine.mpvProperty(QStringLiteral("speed")).toDouble(), 1.5);
        // A rate of zero is refused with an error, while the volume below is brought into range:
        // 250 becomes 100.
        QVERIFY(throws(engine.setRate(0)));
        QVERIFY(succeeds(engine.setVolume(250)));
        QCOMPARE(engine.mpvProperty(QStringLiteral("volume")).toDouble(), 100.0);
        QVERIFY(succeeds(engine.setVolume(40)));
        QCOMPARE(engine.mpvProperty(QStringLiteral("volume")).toDouble(), 40.0);
    }

    // Streams follow the program's proxy, with its credentials: the clip's address on a host that resolves nowhere
    // fails directly and plays through the proxy, which takes that host to 127.0.0.1.
    void streamsGoThroughTheProxy()
    {
        lumora::test::RecordingProxy proxy;
        // The "@" in the password would end the credentials early if it were put into a proxy
        // address unescaped, so this also checks the escaping.
        proxy.requireCredentials("viewer:s@cret");
        QUrl aside = clipUrl();
        // Names under ".test" are reserved and not in the public DNS, so only the proxy can take
        // this host anywhere.
        aside.setHost(QStringLiteral("media.lumora.test"));
        {
            // The counter-check: without a proxy the same address must fail, or the success below
            // would prove nothing. The block ends this engine before the proxy is set.
            MpvEngine engine(MpvEngine::Output::Headless);
            QVERIFY(throws(engine.open(aside)));
        }
        QVERIFY(proxy.requests().isEmpty());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("viewer"),
                          QStringLiteral("s@cret")));
        // The application proxy is global, and a failed check returns from the test at once. The
        // guard resets it on that way out too, so later tests connect directly.
        const auto direct = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        // A new engine, made after the proxy was set; as the last object declared it is also
        // destroyed before the guard and the proxy.
        MpvEngine engine(MpvEngine::Output::Headless);
        QVERIFY(succeeds(engine.open(aside)));
        // A client speaking to an HTTP proxy sends the whole address in its request line, not just
        // the path, and that is what is looked for.
        QVERIFY2(proxy.requests().contains(QStringLiteral("GET ") + aside.toString()), qPrintable(proxy.requests().join(u',')));
    }

    // The start-position seek of the player: exact, so it lands on the target rather than a keyframe before it.
    void exactSeekLandsOnTheTarget()
    {
        MpvEngine engine(MpvEngine::Output::Headless);
        QVERIFY(succeeds(engine.open(clipUrl())));
        // Paused, so the position stays where the seek put it and can be compared. The tolerance
        // of 100 ms is two and a half frames.
        QVERIFY(succeeds(engine.pause()));
        QVERIFY(succeeds(engine.seek(5'500'000)));
        QTRY_VERIFY(qAbs(engine.currentPositionUs() - 5'500'000) <= 100'000);
        // Backwards as well, since the first seek only went forwards.
        QVERIFY(succeeds(engine.seek(1'200'000)));
        QTRY_VERIFY(qAbs(engine.currentPositionUs() - 1'200'000) <= 100'000);
    }

    // A seek asked for is reported once, where it landed, paused or playing; opening and playing report none.
    void seeksAreReportedWhereTheyLanded()
    {
        MpvEngine engine(MpvEngine::Output::Headless);
        // Watches from before the open, so a report caused by loading or by starting playback
        // would be counted in the check for 0.
        QSignalSpy seeked(&engine, &MpvEngine::seeked);
        QVERIFY(succeeds(engine.open(clipUrl())));
        QVERIFY(succeeds(engine.play()));
        QTRY_VERIFY(engine.currentPositionUs() > 500'000);
        QCOMPARE(seeked.count(), 0);
        QVERIFY(succeeds(engine.pause()));
        QVERIFY(succeeds(engine.seek(5'500'000)));
        // The try macro waits for the first report; a second, surplus one would spoil the count of
        // 2 expected after the next seek.
        QTRY_COMPARE(seeked.count(), 1);
        QVERIFY(qAbs(seeked.at(0).at(0).toLongLong() - 5'500'000) <= 100'000);
        // The position the engine shows agrees with the report (a frame's worth: position updates keep arriving).
        QVERIFY(qAbs(engine.currentPositionUs() - seeked.at(0).at(0).toLongLong()) <= 50'000);
        QVERIFY(succeeds(engine.play()));
        QVERIFY(succeeds(engine.seek(2'000'000)));
        QTRY_COMPARE(seeked.count(), 2);
        QVERIFY(qAbs(seeked.at(1).at(0).toLongLong() - 2'000'000) <= 100'000);
        // Playing on is no seek.
        QTest::qWait(1000);
        QCOMPARE(seeked.count(), 2);
    }

    // Hardware decoding allowed on a machine without a graphics card: mpv gets its safe list, falls back to software
    // by itself, and says so; not allowed, mpv is told "no".
    void hardwareDecodingFallsBackToSoftware_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("automatic") << true;
        QTest::newRow("off") << false;
    }
    void hardwareDecodingFallsBackToSoftware()
    {
        QFETCH(bool, automatic);
        MpvEngine engine(MpvEngine::Output::Headless);
        QSignalSpy decoder(&engine, &MpvEngine::videoDecoderChanged);
        // Chosen before the open, so that the file's decoder starts with the setting.
        engine.setHardwareDecoding(automatic);
        QVERIFY(succeeds(engine.open(clipUrl())));
        QCOMPARE(engine.mpvProperty(QStringLiteral("hwdec")).toString(),
                 automatic ? QStringLiteral("auto-safe") : QStringLiteral("no"));
        QVERIFY(succeeds(engine.play()));
        // One report in both rows: mpv names software decoding "no", whether the hardware was
        // unavailable or forbidden.
        QTRY_COMPARE(decoder.count(), 1);
        QCOMPARE(decoder.at(0).at(0).toString(), QStringLiteral("no"));
        QCOMPARE(engine.videoDecoder(), QStringLiteral("no"));
        const qint64 start = engine.currentPositionUs();
        // More than a second of further playback shows that the software decoder really delivers,
        // not just that it was selected.
        QTRY_VERIFY(engine.currentPositionUs() > start + 1'000'000);
    }

    void completionIsReportedAndTheLastFrameStays()
    {
        MpvEngine engine(MpvEngine::Output::Headless);
        QSignalSpy completed(&engine, &MpvEngine::completedChanged);
        QSignalSpy playing(&engine, &MpvEngine::playingChanged);
        QVERIFY(succeeds(engine.open(clipUrl())));
        // Starting 0.7 seconds before the end keeps the test short while still reaching the end by
        // playing.
        QVERIFY(succeeds(engine.seek(kClipUs - 700'000)));
        QVERIFY(succeeds(engine.play()));
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 10000);
        QCOMPARE(completed.at(0).at(0).toBool(), true);
        QTRY_VERIFY(!playing.isEmpty() && !playing.last().at(0).toBool());
        // Still loaded, so the last frame is shown and seeking back plays again.
        QCOMPARE(engine.mpvProperty(QStringLiteral("idle-active")).toBool(), false);
        QVERIFY(succeeds(engine.seek(1'000'000)));
        // Seeking back must withdraw the completion, so the second report carries false.
        QTRY_COMPARE(completed.count(), 2);
        QCOMPARE(completed.at(1).at(0).toBool(), false);
    }

    void subtitleTracksFromUrls()
    {
        MpvEngine engine(MpvEngine::Output::Headless);
        QVERIFY(succeeds(engine.open(clipUrl())));
        // Adding a track also selects it: the checks below compare mpv's active subtitle id,
        // "sid", with the id of the new track.
        QVERIFY(succeeds(engine.setSubtitleUri(m_service->url(QStringLiteral("/subs/en.vtt")).toString(),
                                               QStringLiteral("English"), QStringLiteral("en"))));
        const QVariantMap sub = trackOfType(engine, QStringLiteral("sub"));
        QCOMPARE(sub.value(QStringLiteral("title")).toString(), QStringLiteral("English"));
        QCOMPARE(sub.value(QStringLiteral("lang")).toString(), QStringLiteral("en"));
        QVERIFY(sub.value(QStringLiteral("external")).toBool());
        QVERIFY(sub.value(QStringLiteral("selected")).toBool());
        QCOMPARE(engine.mpvProperty(QStringLiteral("sid")).toLongLong(), sub.value(QStringLiteral("id")).toLongLong());

        // A track that cannot be fetched fails and leaves the active one alone.
        QVERIFY(throws(engine.setSubtitleUri(m_service->url(QStringLiteral("/subs/missing.vtt")).toString(),
                                             QStringLiteral("Missing"), QStringLiteral("xx"))));
        QCOMPARE(engine.mpvProperty(QStringLiteral("sid")).toLongLong(), sub.value(QStringLiteral("id")).toLongLong());

        // Only web and local-file addresses reach mpv.
        const int requests = m_service->requestCount();
        // Covers a scheme of another protocol, two that mpv handles itself, and a relative path.
        // Each must fail as an engine error.
        for (const char *uri : {"ftp://127.0.0.1/en.vtt", "lavfi://sine", "subs/en.vtt", "memory://WEBVTT"})
            QVERIFY2(throws(engine.setSubtitleUri(QString::fromLatin1(uri), QStringLiteral("x"), QStringLiteral("x"))), uri);
        QCOMPARE(m_service->requestCount(), requests);

        QVERIFY(succeeds(engine.setSubtitleNone()));
        // mpv reports "no subtitle" as the flag false rather than as a number, hence the boolean
        // here.
        QCOMPARE(engine.mpvProperty(QStringLiteral("sid")), QVariant(false));
    }

    void sourceThatCannotBeLoadedFailsTheOpen()
    {
        MpvEngine engine(MpvEngine::Output::Headless);
        QSignalSpy errors(&engine, &MpvEngine::errorOccurred);
        // The service has no such path registered; the check below makes sure that the request did
        // reach it.
        QVERIFY(throws(engine.open(m_service->url(QStringLiteral("/media/missing.mp4")))));
        QCOMPARE(m_service->lastRequest().path, QStringLiteral("/media/missing.mp4"));
        QVERIFY(throws(engine.open(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("absent.mp4"))))));
        // The failure belongs to the open, not to playback; and the same engine opens the next source.
        QCOMPARE(errors.count(), 0);
        // A failed open must leave the engine usable, not stuck in an error state.
        QVERIFY(succeeds(engine.open(clipUrl())));
    }

    // A server whose certificate no authority signed is refused, for the media and for subtitles alike.
    void untrustedCertificatesAreRefused()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QTemporaryDir dir;
        SelfSignedServer server;
        QVERIFY(server.setUp(dir.path()));
        QFile clip(m_clipPath);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        // The same bytes that play in the other tests, so a refusal here cannot be blamed on the
        // media.
        server.bodies.insert(QStringLiteral("/media/clip.mp4"), clip.readAll());
        server.bodies.insert(QStringLiteral("/subs/en.vtt"), "WEBVTT\n\n00:00.000 --> 00:08.000\nHello\n");

        MpvEngine engine(MpvEngine::Output::Headless);
        // Opened from disk first so that the subtitle has loaded media to be attached to, which
        // leaves the certificate as the reason for its failure.
        QVERIFY(succeeds(engine.open(QUrl::fromLocalFile(m_clipPath))));
        QVERIFY(throws(engine.setSubtitleUri(server.url(QStringLiteral("/subs/en.vtt")).toString(),
                                             QStringLiteral("English"), QStringLiteral("en"))));
        QVERIFY(throws(engine.open(server.url(QStringLiteral("/media/clip.mp4")))));
        // Both attempts must end during the handshake; a client that checked only afterwards would
        // already have sent a request.
        QCOMPARE(server.requests, 0);
        QCOMPARE(engine.mpvProperty(QStringLiteral("tls-ca-file")).toString(),
                 QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    }

    // A playlist from the network may name only network segments: one naming a file on this machine does not play.
    void networkPlaylistCannotReachLocalFiles()
    {
        const QString segment = m_dir.filePath(QStringLiteral("segment.ts"));
        QProcess ffmpeg;
        // Repacks the clip without encoding it again. The segment is real and playable, so it
        // stays silent only because the playlist is not allowed to reach it.
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y", "-i", m_clipPath, "-c",
                                                "copy", "-f", "mpegts", segment});
        QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
        const QString path = QStringLiteral("/media/local.m3u8");
        m_service->on("GET", path,
                      FakeResponse::text(QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:8\n"
                                                        "#EXTINF:8.0,\n%1\n#EXT-X-ENDLIST\n")
                                             .arg(QUrl::fromLocalFile(segment).toString()))
                          .withHeader("Content-Type", "application/vnd.apple.mpegurl"));
        MpvEngine engine(MpvEngine::Output::Headless);
        // Either outcome is accepted, a failed open or one that loads nothing. It must come in
        // time, though, and the playlist must have been fetched, or the test would pass without
        // trying anything.
        const Outcome out = settle(engine.open(m_service->url(path)));
        QVERIFY(out.finished);
        QCOMPARE(m_service->lastRequest().path, path);
        if (!out.threw) {
            // Loaded as an empty playlist at most: nothing of the segment plays.
            (void)settle(engine.play());
            // Long enough for the position to move and a picture size to appear if the segment
            // were playing after all.
            QTest::qWait(1500);
            QCOMPARE(engine.currentPositionUs(), 0);
            QVERIFY(!engine.currentVideoWidth());
        }
    }

    void refusedSourcesNeverReachMpv_data()
    {
        QTest::addColumn<QString>("source");
        // The rows cover foreign schemes, addresses that mpv itself would turn into generated
        // media, a file address naming another machine, a web address without a host, and sources
        // without any scheme.
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/clip.mp4");
        QTest::newRow("lavfi") << QStringLiteral("lavfi://testsrc");
        QTest::newRow("av") << QStringLiteral("av://lavfi:testsrc");
        QTest::newRow("file on another host") << QStringLiteral("file://server/share/clip.mp4");
        QTest::newRow("http without host") << QStringLiteral("http:///clip.mp4");
        QTest::newRow("data") << QStringLiteral("data:video/mp4;base64,AAAA");
        QTest::newRow("relative") << QStringLiteral("clip.mp4");
        QTest::newRow("empty") << QStringLiteral("");
    }
    void refusedSourcesNeverReachMpv()
    {
        QFETCH(QString, source);
        MpvEngine engine(MpvEngine::Output::Headless);
        QVERIFY(throws(engine.open(QUrl(source))));
        // An empty playlist shows that the source was turned away before mpv was given anything to
        // load.
        QCOMPARE(engine.mpvProperty(QStringLiteral("playlist-count")).toLongLong(), 0);
        QCOMPARE(m_service->requestCount(), 0);
    }

    void disposeWhileOpening()
    {
        MpvEngine engine(MpvEngine::Output::Headless);
        QSignalSpy position(&engine, &MpvEngine::positionChanged);
        QSignalSpy duration(&engine, &MpvEngine::durationChanged);
        QSignalSpy errors(&engine, &MpvEngine::errorOccurred);
        QSignalSpy playing(&engine, &MpvEngine::playingChanged);
        auto open = start(engine.open(m_service->url(QStringLiteral("/media/never.mp4"))));
        // Waits until the request has arrived, so the disposal falls in the middle of loading
        // rather than before it began.
        QVERIFY(m_service->waitForRequests(1));
        QVERIFY(!open->finished);
        engine.dispose();
        // The coroutine waiting for the open must be resumed with an error; left suspended, its
        // caller would wait forever.
        QTRY_VERIFY_WITH_TIMEOUT(open->finished, 5000);
        QVERIFY(open->threw);
        // After dispose() the object still exists, and operations on it fail instead of hanging.
        QVERIFY(throws(engine.play()));
        QVERIFY(throws(engine.open(clipUrl())));
        // Gives late events from mpv time to arrive; none of them may come out as a signal.
        QTest::qWait(300);
        QCOMPARE(position.count() + duration.count() + errors.count() + playing.count(), 0);

        // Deleting the engine outright does the same.
        m_service->clearRequests();
        // On the heap, so that it can be deleted while its open is still waiting. The outcome
        // lives in its own shared state and can be read afterwards.
        auto *doomed = new MpvEngine(MpvEngine::Output::Headless);
        auto second = start(doomed->open(m_service->url(QStringLiteral("/media/never.mp4"))));
        QVERIFY(m_service->waitForRequests(1));
        delete doomed;
        QTRY_VERIFY_WITH_TIMEOUT(second->finished, 5000);
        QVERIFY(second->threw);
    }

    // Playing media and its pending operations end quietly when the engine goes.
    void disposeWhilePlaying()
    {
        MpvEngine engine(MpvEngine::Output::Headless);
        QSignalSpy position(&engine, &MpvEngine::positionChanged);
        QVERIFY(succeeds(engine.open(clipUrl())));
        QVERIFY(succeeds(engine.play()));
        // Several updates show that playback is running, so there is a steady flow of signals for
        // the disposal to stop.
        QTRY_VERIFY(position.count() > 2);
        auto seek = start(engine.seek(3'000'000));
        engine.dispose();
        const int seen = position.count();
        // Only the end of the seek is required, not how it ends: it may have completed just before
        // the disposal.
        QTRY_VERIFY(seek->finished);
        QTest::qWait(300);
        // The count was taken right after dispose(), so a single late position update would show
        // up here.
        QCOMPARE(position.count(), seen);
        // Reading a property of a disposed engine gives an invalid variant instead of failing.
        QCOMPARE(engine.mpvProperty(QStringLiteral("time-pos")), QVariant());
    }
};

QTEST_GUILESS_MAIN(MpvEngineTest)
#include "mpv_engine_test.moc"
