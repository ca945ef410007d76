// The player page on real libmpv in a real window, with nothing of the application: generated media from a local
// file, subtitles and a missing source from a loopback server. LUMORA_SCREENSHOT_DIR keeps pictures of what the
// page showed.
#include "fake_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <clocale>

using lumora::test::FakeResponse;
using lumora::test::FakeService;

class PlayerFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString clipPath MEMBER clipPath CONSTANT)
    Q_PROPERTY(QString missingUrl MEMBER missingUrl CONSTANT)
    Q_PROPERTY(QString subtitleUrl MEMBER subtitleUrl CONSTANT)
    Q_PROPERTY(QString liveUrl MEMBER liveUrl CONSTANT)
    Q_PROPERTY(QString preparingUrl MEMBER preparingUrl CONSTANT)
    Q_PROPERTY(QString neverReadyUrl MEMBER neverReadyUrl CONSTANT)
    Q_PROPERTY(QString screenshotDir MEMBER screenshotDir CONSTANT)

public:
    FakeService service;
    QString clipPath;
    QString missingUrl;
    QString subtitleUrl;
    QString liveUrl;
    QString preparingUrl;
    QString neverReadyUrl;
    QString screenshotDir = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        std::setlocale(LC_NUMERIC, "C");
        engine->addImportPath(QStringLiteral("qrc:/"));
        m_fixture = new PlayerFixture;
        // 45 s of 720p test picture with a tone: long enough for the up-next window.
        m_fixture->clipPath = m_media.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=45", "-f",
                      "lavfi", "-i", "sine=frequency=330:duration=45", "-c:v", "libx264", "-preset", "ultrafast",
                      "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-shortest", "-movflags", "+faststart",
                      m_fixture->clipPath});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            qFatal("ffmpeg failed: %s", ffmpeg.readAllStandardError().constData());
        m_fixture->service.on("GET", QStringLiteral("/subs/en.vtt"),
                              FakeResponse::text(QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:45.000\nSubtitles from the network\n"))
                                  .withHeader("Content-Type", "text/vtt"));
        m_fixture->subtitleUrl = m_fixture->service.url(QStringLiteral("/subs/en.vtt")).toString();
        makeLiveChannel();
        m_fixture->missingUrl = m_fixture->service.url(QStringLiteral("/media/missing.mp4")).toString();
        // A video the service is still making: "come back in a second" to the player's first two tries (and to
        // the look it takes after each), then the clip. Another that is never ready.
        const FakeResponse notYet = FakeResponse::json(R"({"message":"This video is still being prepared."})", 503)
                                        .withHeader("Retry-After", "1");
        for (int i = 0; i < 4; ++i)
            m_fixture->service.once("GET", QStringLiteral("/media/preparing.mp4"), notYet);
        QFile clip(m_fixture->clipPath);
        if (!clip.open(QIODevice::ReadOnly))
            qFatal("cannot read the clip");
        FakeResponse whole = FakeResponse::empty(200).withHeader("Content-Type", "video/mp4");
        whole.body = clip.readAll();
        m_fixture->service.on("GET", QStringLiteral("/media/preparing.mp4"), whole);
        m_fixture->preparingUrl = m_fixture->service.url(QStringLiteral("/media/preparing.mp4")).toString();
        m_fixture->service.on("GET", QStringLiteral("/media/never-ready.mp4"), notYet);
        m_fixture->neverReadyUrl = m_fixture->service.url(QStringLiteral("/media/never-ready.mp4")).toString();
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture);
    }
    void cleanupTestCase() { delete m_fixture; }

private:
    // A live channel as a service sends one: an HLS playlist without an end whose window of one-second segments
    // moves on with the clock.
    void makeLiveChannel()
    {
        const QString dir = m_media.filePath(QStringLiteral("live"));
        QDir().mkpath(dir);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f",
                      "lavfi", "-i", "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast",
                      "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-shortest", "-f", "hls", "-hls_time", "1",
                      "-hls_list_size", "0", "-hls_segment_filename", dir + QStringLiteral("/seg%03d.ts"),
                      dir + QStringLiteral("/all.m3u8")});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            qFatal("ffmpeg failed: %s", ffmpeg.readAllStandardError().constData());
        m_live.start();
        m_fixture->service.onPrefix("GET", QStringLiteral("/live/"), [this, dir](const lumora::test::FakeRequest &r) {
            const QString name = r.path.mid(6);
            if (name == QLatin1String("index.m3u8")) {
                const int first = std::min<int>(int(m_live.elapsed() / 1000), 55);
                QString text = QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:%1\n").arg(first);
                for (int i = first; i < first + 4; ++i)
                    text += QStringLiteral("#EXTINF:1.000000,\nseg%1.ts\n").arg(i, 3, 10, QLatin1Char('0'));
                return FakeResponse::text(text).withHeader("Content-Type", "application/vnd.apple.mpegurl");
            }
            QFile segment(dir + u'/' + name);
            if (name.contains(u'/') || !segment.open(QIODevice::ReadOnly))
                return FakeResponse::empty(404);
            FakeResponse answer = FakeResponse::empty(200).withHeader("Content-Type", "video/mp2t");
            answer.body = segment.readAll();
            return answer;
        });
        m_fixture->liveUrl = m_fixture->service.url(QStringLiteral("/live/index.m3u8")).toString();
    }

    QElapsedTimer m_live;

    QTemporaryDir m_media;
    PlayerFixture *m_fixture = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(player_page, Setup)
#include "player_page_test.moc"
