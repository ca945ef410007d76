// Frame intervals while a 500-title paged poster grid is scrolled end to end, and the time from the home
// answer arriving to the home page being painted. Runs on a real window (scripts/bench gives it a display).
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/corner_image_provider.h"
#include "core/localization.h"
#include "providers/home_provider.h"
#include "fake_service.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

constexpr int kPages = 24; // 504 titles

QByteArray poster(int id)
{
    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((id * 37) % 360, 150, 210));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(90);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(id));
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return buffer.data();
}

QByteArray items(const QString &base, int first, int count)
{
    QByteArray body;
    for (int i = 0; i < count; ++i) {
        const int id = first + i;
        body += (i ? "," : "")
            + QStringLiteral(R"({"id":%1,"type":"%2","title":"Title %1","poster_url":"%3/img/%1.jpg","rating":7.5,"year":2020,"is_free":%4})")
                  .arg(id).arg(id % 3 ? "movie" : "series").arg(base).arg(id % 4 ? "false" : "true").toUtf8();
    }
    return body;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QTemporaryDir settings;
    lu::Localization l10n(QStringLiteral(":/Lumora/assets/translations"), settings.filePath(QStringLiteral("p.ini")));
    l10n.initialize();
    lu::Localization::setInstance(&l10n);
    lu::LumoraApp root;

    FakeService service;
    const QString base = service.url({}).toString();
    service.onPrefix("GET", QStringLiteral("/img/"), [](const FakeRequest &r) {
        FakeResponse answer = FakeResponse::empty().withHeader("Content-Type", "image/jpeg");
        answer.body = poster(r.path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0).toInt());
        return answer;
    });
    service.onRequest([](const FakeRequest &r) { return r.path == QLatin1String("/api/v1/movies"); },
                      [base](const FakeRequest &r) {
                          const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
                          const int count = page <= kPages ? 21 : 0;
                          return FakeResponse::json("{\"data\":[" + items(base, (page - 1) * 21 + 1, count) + "]}");
                      });
    service.on("GET", QStringLiteral("/api/v1/home"),
               FakeResponse::json("{\"featured\":" + items(base, 9001, 1) + ",\"rails\":["
                                  + "{\"key\":\"top_rated\",\"items\":[" + items(base, 1, 20) + "]},"
                                  + "{\"key\":\"new_movies\",\"items\":[" + items(base, 21, 20) + "]},"
                                  + "{\"key\":\"recent_updates\",\"items\":[" + items(base, 41, 20) + "]}]}")
                   // Late enough that the window has painted its skeleton before the answer arrives.
                   .withDelay(1500));
    lu::ApiClient::instance().setBaseUrl(service.url(QStringLiteral("/api/v1")));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    lu::registerImageProviders(&engine);
    l10n.attachEngine(&engine);

    // 1. The grid, scrolled a fixed distance every tick until all titles are loaded and the end is reached.
    engine.loadData(R"(import QtQuick
import Lumora
Window {
    width: 1280; height: 720; visible: true; color: AppTheme.palette.background
    CatalogGridState { id: pager; objectName: "pager" }
    PaginatedMediaGrid { objectName: "grid"; anchors.fill: parent; pager: pager; columns: 6 }
})");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    auto *pager = window->findChild<QObject *>(QStringLiteral("pager"));
    auto *grid = window->findChild<QQuickItem *>(QStringLiteral("grid"));
    QMetaObject::invokeMethod(pager, "showCatalog", Q_ARG(QString, QStringLiteral("movies")), Q_ARG(QString, {}),
                              Q_ARG(QVariantMap, {}));

    std::vector<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    bool measuring = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && last >= 0)
            intervals.push_back(double(now - last) / 1e6);
        last = now;
    }, Qt::DirectConnection);

    QQuickItem *view = grid->childItems().value(0);
    QTimer ticker;
    ticker.setInterval(16);
    int idleTicks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        measuring = true;
        const qreal maxY = view->property("contentHeight").toReal() - view->height() + view->property("originY").toReal();
        const qreal y = view->property("contentY").toReal();
        if (y < maxY - 1) {
            view->setProperty("contentY", std::min(maxY, y + 60));
            idleTicks = 0;
        } else if (!pager->property("hasMore").toBool() && ++idleTicks > 30) {
            ticker.stop();
            app.quit();
        }
        window->update();
    });
    QTimer::singleShot(500, &ticker, qOverload<>(&QTimer::start));
    QTimer::singleShot(180000, &app, &QGuiApplication::quit);
    app.exec();
    const int loaded = pager->property("count").toInt();
    engine.clearComponentCache();
    for (QObject *o : engine.rootObjects())
        o->deleteLater();

    // 2. The home page: from the answer being read to the first frame that shows it.
    QQmlApplicationEngine homeEngine;
    homeEngine.addImportPath(QStringLiteral("qrc:/"));
    lu::registerImageProviders(&homeEngine);
    qint64 answered = -1;
    double paintMs = -1;
    auto *home = root.holder<lu::HomeProvider>();
    QObject::connect(home, &lu::HomeProvider::changed, home, [&] {
        if (home->loadState() == lu::LoadState::ready && answered < 0)
            answered = clock.nsecsElapsed();
    });
    homeEngine.loadData(R"(import QtQuick
import Lumora
Window { width: 1280; height: 720; visible: true; color: AppTheme.palette.background; HomeScreen { anchors.fill: parent } })");
    auto *homeWindow = qobject_cast<QQuickWindow *>(homeEngine.rootObjects().constFirst());
    QObject::connect(homeWindow, &QQuickWindow::frameSwapped, homeWindow, [&] {
        if (answered >= 0 && paintMs < 0) {
            paintMs = double(clock.nsecsElapsed() - answered) / 1e6;
            QMetaObject::invokeMethod(&app, &QGuiApplication::quit, Qt::QueuedConnection);
        }
    }, Qt::DirectConnection);
    QTimer::singleShot(30000, &app, &QGuiApplication::quit);
    app.exec();

    std::printf("grid scroll: %d titles, %zu frames, frame interval p50 %.1f ms, p95 %.1f ms\n", loaded,
                intervals.size(), percentile(intervals, 0.50), percentile(intervals, 0.95));
    std::printf("home: answer read to painted %.1f ms\n", paintMs);
    lu::Localization::setInstance(nullptr);
    return loaded >= 500 && paintMs >= 0 ? 0 : 1;
}
