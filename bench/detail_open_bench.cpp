// From a click on a poster to the first frame of the title's page showing its full record, against the demo
// service on loopback: the poster is clicked on a real window, the page opens by route, and the clock stops at
// the first frame after the full record and its related titles are in. Also reports the first frame of the page
// itself (the summary). Runs on a real window (scripts/bench gives it a display).
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/corner_image_provider.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "services/catalog_repository.h"
#include "demo_service.h"
#include "stats.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 15;


// Waits for a task by running the event loop, so network replies still arrive. An exception ends
// up as an empty optional, which callers must check.
template<typename T>
std::optional<T> run(QCoro::Task<T> task)
{
    std::optional<T> result;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
        }
        // Reached after success and failure alike; otherwise the loop below would never end.
        done = true;
    };
    // The runner works on this function's locals, so the loop must not end before it has finished.
    auto running = runner();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    QProcess service;
    const QString base = bench::startDemoService(service, dir.filePath(QStringLiteral("service")));
    if (base.isEmpty()) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    lu::Localization l10n(QStringLiteral(":/Lumora/assets/translations"), dir.filePath(QStringLiteral("p.ini")));
    l10n.initialize();
    lu::Localization::setInstance(&l10n);
    lu::LumoraApp root;
    lu::ApiClient::instance().setBaseUrl(QUrl(base));

    // A title from the catalogue, as a rail would hold it.
    const auto page = run(lu::CatalogRepository::instance().moviesPage(1));
    if (!page || page->isEmpty()) {
        std::fprintf(stderr, "no titles\n");
        return 1;
    }

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    lu::registerImageProviders(&engine);
    l10n.attachEngine(&engine);
    // Set before loadData, because the card's item binding looks the name up while the scene
    // loads.
    engine.rootContext()->setContextProperty(QStringLiteral("benchItem"), QVariant::fromValue(page->first()));
    engine.loadData(R"(import QtQuick
import Lumora
Window {
    width: 1280; height: 720; visible: true; color: AppTheme.palette.background
    PageStack {
        objectName: "stack"
        anchors.fill: parent
        initialItem: Item {
            PosterCard {
                objectName: "card"
                x: 40; y: 40
                item: benchItem
                onOpened: (item) => Navigator.open("detail", { item: item })
            }
        }
    }
})");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    auto *stack = window->findChild<QQuickItem *>(QStringLiteral("stack"));
    auto *card = window->findChild<QQuickItem *>(QStringLiteral("card"));
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    QTest::qWait(1500);   // the poster's picture is in

    std::vector<double> full;
    std::vector<double> first;
    QElapsedTimer clock;
    for (int round = 0; round < kRounds; ++round) {
        // Stays null until the title's page is on top; a time of -1 below means not yet taken.
        QObject *state = nullptr;
        double shown = -1;
        double completed = -1;
        bool recordIn = false;
        // Direct, so the clock is read as the frame is swapped instead of whenever a queued call
        // would run.
        const auto frames = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            if (!state) {
                auto *top = stack->property("currentItem").value<QQuickItem *>();
                if (top && top->objectName() == QLatin1String("detailScreen")) {
                    state = top->property("state").value<QObject *>();
                    shown = double(clock.nsecsElapsed()) / 1e6;
                }
            }
            // The frame that first finds loading false may have been drawn before the record
            // arrived, so it only sets recordIn. The next frame takes the time: if frame 8 sees
            // the change, frame 9 is the one measured.
            if (state && !recordIn && !state->property("loading").toBool())
                recordIn = true;
            else if (recordIn && completed < 0)
                completed = double(clock.nsecsElapsed()) / 1e6;
            // Requests another frame each time; a still scene would otherwise stop swapping and
            // the second step might never come.
            window->update();
        }, Qt::DirectConnection);

        clock.restart();
        QTest::mouseClick(window, Qt::LeftButton, {}, card->mapToScene(QPointF(card->width() / 2, 60)).toPoint());
        QElapsedTimer guard;
        // Gives up after 20 s, so a page that never finishes loading ends the run instead of
        // hanging it.
        guard.start();
        while (completed < 0 && guard.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The handler refers to this round's variables, so it must be gone before they are.
        QObject::disconnect(frames);
        // A state that reports failure ends the run, so its time never enters the medians.
        if (completed < 0 || (state && state->property("failed").toBool())) {
            std::fprintf(stderr, "round %d: the page did not complete\n", round);
            return 1;
        }
        full.push_back(completed);
        first.push_back(shown);
        // Back to the poster, so the next click lands on the card again; the pause lets the change
        // settle before the clock restarts.
        lu::NavigatorKey::instance().popToRoot();
        QTest::qWait(600);
    }

    std::printf("poster click to the title page's first frame: median %.1f ms\n", bench::median(first));
    std::printf("poster click to the first frame with the full record: median %.1f ms, slowest %.1f ms (%d rounds)\n",
                bench::median(full), *std::max_element(full.begin(), full.end()), kRounds);
    service.terminate();
    service.waitForFinished(5000);
    // The instance is a local of main, so the global pointer is cleared before it is destroyed.
    lu::Localization::setInstance(nullptr);
    return 0;
}
