// The reference for the start-up benchmark: a bare Qt Quick window with one Text, marked the same way.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window { width: 1280; height: 720; visible: true; color: "#0B0B0F"
  Text { anchors.centerIn: parent; text: "Lumora"; color: "white" } })");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window] {
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        // Kept open for the memory comparison.
        if (!qEnvironmentVariableIsSet("LUMORA_KEEP_OPEN"))
            window->close();
    }, Qt::SingleShotConnection);
    return app.exec();
}
