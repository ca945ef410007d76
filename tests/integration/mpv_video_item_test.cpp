// The video surface in a real OpenGL window (Xvfb): frames arrive whichever of surface and open comes first, and the
// engine and the surface can go in either order.
#include "engine/mpv_engine.h"
#include "engine/mpv_video_item.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

#include <memory>

using namespace lu;

namespace {

QCoro::Task<> openAndPlay(MpvEngine *engine, QUrl media, std::shared_ptr<int> state)
{
    try {
        co_await engine->open(media);
        co_await engine->play();
        *state = 1;
    } catch (const MediaEngineError &) {
        *state = 2;
    }
}

} // namespace

class MpvVideoItemTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QUrl m_clip;
    std::unique_ptr<QQuickWindow> m_window;

    MpvVideoItem *addSurface(MpvEngine *engine)
    {
        auto *item = new MpvVideoItem(m_window->contentItem());
        item->setSize(QSizeF(320, 240));
        item->setEngine(engine);
        return item;
    }

private slots:
    void initTestCase()
    {
        // What the program's entry does once the application object exists.
        std::setlocale(LC_NUMERIC, "C");
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display with OpenGL");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     // White across the top and black across the bottom: shows which way up the picture lands.
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=size=320x240:rate=25,drawbox=x=0:y=0:w=320:h=60:color=white:t=fill,"
                      "drawbox=x=0:y=180:w=320:h=60:color=black:t=fill",
                      "-t", "6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                      m_dir.filePath(QStringLiteral("clip.mp4"))});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        m_clip = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("clip.mp4")));
    }

    void init()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(320, 240);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void framesReachTheSurface()
    {
        MpvEngine engine;
        QSignalSpy params(&engine, &MpvEngine::videoParamsChanged);
        MpvVideoItem *item = addSurface(&engine);
        // Scene content over the picture, as the player's controls are: the renderer's leftover state must not
        // reach mpv, and the scene is drawn over the video.
        QQmlEngine qml;
        QQmlComponent badge(&qml);
        badge.setData("import QtQuick\nRectangle { x: 10; y: 100; width: 40; height: 40; color: \"red\" }", QUrl());
        std::unique_ptr<QQuickItem> overlay(qobject_cast<QQuickItem *>(badge.create()));
        QVERIFY2(overlay, qPrintable(badge.errorString()));
        overlay->setParentItem(m_window->contentItem());
        QSignalSpy frames(item, &MpvVideoItem::firstFrameRendered);
        auto state = std::make_shared<int>(0);
        openAndPlay(&engine, m_clip, state);
        QTRY_VERIFY_WITH_TIMEOUT(*state != 0, 10000);
        QCOMPARE(*state, 1);
        QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, 10000);
        QTRY_VERIFY(!params.isEmpty());
        QCOMPARE(params.last(), (QVariantList{320, 240}));
        QCOMPARE(engine.mpvProperty(QStringLiteral("current-vo")).toString(), QStringLiteral("libmpv"));
        // The picture is in the window itself, upright, and fills it.
        const QImage shot = m_window->grabWindow();
        QCOMPARE(shot.size(), QSize(320, 240) * m_window->devicePixelRatio());
        const auto lightness = [&shot](double x, double y) {
            return shot.pixelColor(int(x * shot.width()), int(y * shot.height())).lightness();
        };
        QVERIFY2(lightness(0.5, 0.1) > 220, "top band is not white");
        QVERIFY2(lightness(0.5, 0.9) < 35, "bottom band is not black");
        QVERIFY2(lightness(0.05, 0.1) > 220 && lightness(0.95, 0.1) > 220, "picture does not fill the width");
        QCOMPARE(shot.pixelColor(QPoint(30, 120) * shot.devicePixelRatio()), QColor(Qt::red));
        const qint64 before = engine.currentPositionUs();
        QTRY_VERIFY(engine.currentPositionUs() > before + 500'000);
        engine.dispose();
        QTest::qWait(200);
        delete item;
    }

    // The engine goes first (disposed or deleted) while its surface stays: the surface frees its render context,
    // then the handle goes, and the surface shows black.
    void engineGoesBeforeItsSurface_data()
    {
        QTest::addColumn<bool>("deleteEngine");
        QTest::newRow("disposed") << false;
        QTest::newRow("deleted") << true;
    }
    void engineGoesBeforeItsSurface()
    {
        QFETCH(bool, deleteEngine);
        auto engine = std::make_unique<MpvEngine>();
        MpvVideoItem *item = addSurface(engine.get());
        auto state = std::make_shared<int>(0);
        openAndPlay(engine.get(), m_clip, state);
        QTRY_VERIFY_WITH_TIMEOUT(engine->currentPositionUs() > 300'000, 10000);
        if (deleteEngine) {
            engine.reset();
            QCOMPARE(item->engine(), nullptr);
        } else {
            engine->dispose();
        }
        // The window keeps rendering with the surface in it.
        item->update();
        QTest::qWait(300);
        QVERIFY(m_window->isExposed());
        delete item;
        QTest::qWait(100);
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    MpvVideoItemTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "mpv_video_item_test.moc"
