// The player page on real libmpv in a real window, with nothing of the application: generated media from a local
// file, subtitles and a missing source from a loopback server. LUMORA_SCREENSHOT_DIR keeps pictures of what the
// page showed.
#include "fake_service.h"

#include <QDir>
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
    Q_PROPERTY(QString screenshotDir MEMBER screenshotDir CONSTANT)

public:
    FakeService service;
    QString clipPath;
    QString missingUrl;
    QString subtitleUrl;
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
        m_fixture->missingUrl = m_fixture->service.url(QStringLiteral("/media/missing.mp4")).toString();
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture);
    }
    void cleanupTestCase() { delete m_fixture; }

private:
    QTemporaryDir m_media;
    PlayerFixture *m_fixture = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(player_page, Setup)
#include "player_page_test.moc"
