// Pictures under the program's scene-graph memory settings, in a real OpenGL window (Xvfb): the decoded copy is
// dropped once a picture is on the GPU, so every way a picture comes back on screen must still find its texture.
#include "core/scene_graph_memory.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class SceneGraphMemoryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    QString writePicture(const QString &name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        image.save(path);
        return QUrl::fromLocalFile(path).toString();
    }

    QColor colourAt(QPoint point)
    {
        const QImage shot = m_window->grabWindow();
        return shot.pixelColor(point * shot.devicePixelRatio());
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display with OpenGL");
        QCOMPARE(qgetenv("QSG_TRANSIENT_IMAGES"), QByteArray("1"));
        // A poster goes into the atlas; the banner is too large for it and gets a texture of its own.
        const QString poster = writePicture(QStringLiteral("poster.png"), QSize(131, 196), Qt::red);
        const QString banner = writePicture(QStringLiteral("banner.png"), QSize(900, 300), Qt::blue);

        QQmlComponent component(&m_engine);
        component.setData(QStringLiteral(R"(import QtQuick
Window {
    width: 1000; height: 600; color: "black"
    property bool shown: true
    property bool second: false
    Loader {
        active: shown
        sourceComponent: Item {
            Image { objectName: "poster"; x: 0; y: 0; width: 131; height: 196; source: "%1" }
            Image { x: 0; y: 250; width: 900; height: 300; source: "%2" }
        }
    }
    // The same picture again while the first one is on screen, as a title's page shows its rail's poster.
    Loader {
        active: second
        sourceComponent: Image { x: 200; y: 0; width: 131; height: 196; source: "%1" }
    }
})").arg(poster, banner).toUtf8(), QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase() { m_window.reset(); }

    void picturesShown()
    {
        QTRY_COMPARE(colourAt({65, 98}), QColor(Qt::red));
        QTRY_COMPARE(colourAt({450, 400}), QColor(Qt::blue));
    }

    // A rail's cards are destroyed when scrolled away and built again when scrolled back.
    void picturesBuiltAgain()
    {
        m_window->setProperty("shown", false);
        QTRY_COMPARE(colourAt({65, 98}), QColor(Qt::black));
        m_window->setProperty("shown", true);
        QTRY_COMPARE(colourAt({65, 98}), QColor(Qt::red));
        QTRY_COMPARE(colourAt({450, 400}), QColor(Qt::blue));
    }

    void samePictureTwice()
    {
        m_window->setProperty("second", true);
        QTRY_COMPARE(colourAt({265, 98}), QColor(Qt::red));
        QCOMPARE(colourAt({65, 98}), QColor(Qt::red));
        m_window->setProperty("second", false);
    }

    // Minimised and restored: the window keeps its scene graph, and with it the textures the dropped copies were
    // made into. A window that released its scene graph on hiding would come back without its pictures.
    void windowHiddenAndShown()
    {
        m_window->hide();
        QTest::qWait(100);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(colourAt({65, 98}), QColor(Qt::red));
        QTRY_COMPARE(colourAt({450, 400}), QColor(Qt::blue));
    }
};

int main(int argc, char **argv)
{
    // As the program's entry does, before the application object exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    lu::configureSceneGraphMemory();
    QGuiApplication app(argc, argv);
    SceneGraphMemoryTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "scene_graph_memory_test.moc"
