// Frame intervals while a 500-title paged poster grid is scrolled end to end, on its own and as the search tab's
// results, and the time from the home answer arriving to the home page being painted. Runs on a real window
// (scripts/bench gives it a display).
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/corner_image_provider.h"
#include "core/localization.h"
#include "providers/home_provider.h"
#include "screens/search/search_screen_state.h"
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

#include "stats.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
using lumora::test::Responder;

namespace {

constexpr int kPages = 24; // 504 titles
constexpr int kPageSize = 21;
// The search's titles have ids of their own, so none of its posters is already decoded from the grid's run.
constexpr int kSearchFirstId = 20001;
constexpr auto kQuery = "night";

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

// Without a type, the titles are a mix of movies and series.
QByteArray items(const QString &base, int first, int count, const char *type = nullptr)
{
    QByteArray body;
    for (int i = 0; i < count; ++i) {
        const int id = first + i;
        body += (i ? "," : "")
            + QStringLiteral(R"({"id":%1,"type":"%2","title":"Title %1","poster_url":"%3/img/%1.jpg","rating":7.5,"year":2020,"is_free":%4})")
                  .arg(id).arg(type ? type : id % 3 ? "movie" : "series").arg(base).arg(id % 4 ? "false" : "true").toUtf8();
    }
    return body;
}

// Page n of kPages, each kPageSize ids on from `first`; this answer is the `count` of them from `offset` on.
// Pages past the end are empty.
Responder listing(const QString &base, int first, int offset, int count, const char *type = nullptr)
{
    return [=](const FakeRequest &r) {
        const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
        const int from = first + (page - 1) * kPageSize + offset;
        return FakeResponse::json("{\"data\":[" + items(base, from, page <= kPages ? count : 0, type) + "]}");
    };
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Scroll {
    int titles = 0;
    std::vector<double> intervals; // ms between frames shown while scrolling
};

// Shows `qml` in a window, has `ask` start the listing on the pager of the grid named `gridName` (false: it could
// not), then scrolls the grid a fixed distance every tick until every title is loaded and the end is reached.
Scroll scrollToEnd(QGuiApplication &app, lu::Localization &l10n, const QByteArray &qml, const QString &gridName,
                   const std::function<bool(QObject *pager)> &ask)
{
    Scroll result;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    std::atomic<bool> measuring = false;
    QTimer ticker;
    QTimer giveUp;
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    lu::registerImageProviders(engine.get());
    l10n.attachEngine(engine.get());
    engine->loadData(qml);
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0));
    auto *grid = window ? window->findChild<QQuickItem *>(gridName) : nullptr;
    auto *pager = grid ? grid->property("pager").value<QObject *>() : nullptr;
    if (!pager || !ask(pager))
        return result;

    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && last >= 0)
            result.intervals.push_back(double(now - last) / 1e6);
        last = now;
    }, Qt::DirectConnection);

    QQuickItem *view = grid->childItems().value(0);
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
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &app, &QGuiApplication::quit);
    giveUp.start(180000);
    app.exec();
    ticker.stop();
    result.titles = pager->property("count").toInt();
    // The window goes first: the render thread may still be swapping frames into the result.
    engine.reset();
    return result;
}

void report(const char *label, const Scroll &s)
{
    std::printf("%-14s %d titles, %zu frames, frame interval p50 %.1f ms, p95 %.1f ms, max %.1f ms\n", label,
                s.titles, s.intervals.size(), percentile(s.intervals, 0.50), percentile(s.intervals, 0.95),
                percentile(s.intervals, 1.0));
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
                      listing(base, 1, 0, kPageSize));
    // The search asks for both kinds at once and shows each page's movies, then its series: 11 and 10 a page.
    const auto searching = [](const char *path) {
        return [path](const FakeRequest &r) {
            return r.path == QLatin1String(path)
                && r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded) == QLatin1String(kQuery);
        };
    };
    service.onRequest(searching("/api/v1/movies"), listing(base, kSearchFirstId, 0, 11, "movie"));
    service.onRequest(searching("/api/v1/series"), listing(base, kSearchFirstId, 11, 10, "series"));
    service.on("GET", QStringLiteral("/api/v1/genres"),
               FakeResponse::json(R"({"data":[{"id":1,"name":"Drama","slug":"drama"}]})"));
    service.on("GET", QStringLiteral("/api/v1/categories"),
               FakeResponse::json(R"({"data":[{"id":5,"name":"Classics","slug":"classics"}]})"));
    service.on("GET", QStringLiteral("/api/v1/home"),
               FakeResponse::json("{\"featured\":" + items(base, 9001, 1) + ",\"rails\":["
                                  + "{\"key\":\"top_rated\",\"items\":[" + items(base, 1, 20) + "]},"
                                  + "{\"key\":\"new_movies\",\"items\":[" + items(base, 21, 20) + "]},"
                                  + "{\"key\":\"recent_updates\",\"items\":[" + items(base, 41, 20) + "]}]}")
                   // Late enough that the window has painted its skeleton before the answer arrives.
                   .withDelay(1500));
    lu::ApiClient::instance().setBaseUrl(service.url(QStringLiteral("/api/v1")));

    // 1. The grid on its own.
    const Scroll grid = scrollToEnd(app, l10n, R"(import QtQuick
import Lumora
Window {
    width: 1280; height: 720; visible: true; color: AppTheme.palette.background
    CatalogGridState { id: pager }
    PaginatedMediaGrid { objectName: "grid"; anchors.fill: parent; pager: pager; columns: 6 }
})", QStringLiteral("grid"), [](QObject *pager) {
        return QMetaObject::invokeMethod(pager, "showCatalog", Q_ARG(QString, QStringLiteral("movies")),
                                         Q_ARG(QString, {}), Q_ARG(QVariantMap, {}));
    });

    // 2. The search tab's results for a query that matches them all, applied as the search key does. The screen
    // picks its own column count for the window.
    const Scroll search = scrollToEnd(app, l10n, R"(import QtQuick
import Lumora
import "qrc:/Lumora/screens/search"
Window {
    width: 1280; height: 720; visible: true; color: AppTheme.palette.background
    SearchScreen { anchors.fill: parent }
})", QStringLiteral("searchResults"), [](QObject *pager) {
        auto *state = qobject_cast<lu::SearchScreenState *>(pager);
        if (!state)
            return false;
        state->setText(QString::fromLatin1(kQuery));
        state->applyNow();
        return true;
    });

    // 3. The reference: a bare GridView of plain Image cells showing the same 504 posters at the same cell size,
    // scrolled the same way (its model is complete from the start, so it has no paging to do).
    const QByteArray bareQml = QStringLiteral(R"(import QtQuick
Window {
    width: 1280; height: 720; visible: true; color: "#0B0B0F"
    Item {
        objectName: "bare"; anchors.fill: parent
        property QtObject pager: QtObject { property bool hasMore: false; property int count: %1 }
        GridView {
            anchors.fill: parent
            // The sizes the title grid picks for six columns in this window.
            cellWidth: 210; cellHeight: 397
            model: %1
            delegate: Image {
                width: 198; height: 297
                source: "%2/img/" + (index + 1) + ".jpg"
                sourceSize.width: width; asynchronous: true; fillMode: Image.PreserveAspectCrop
            }
        }
    }
})").arg(kPages * kPageSize).arg(base).toUtf8();
    const Scroll bare = scrollToEnd(app, l10n, bareQml, QStringLiteral("bare"), [](QObject *) { return true; });

    // 4. The home page: from the answer being read to the first frame that shows it.
    QElapsedTimer clock;
    clock.start();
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
import "qrc:/Lumora/screens/home"
Window { width: 1280; height: 720; visible: true; color: AppTheme.palette.background; HomeScreen { anchors.fill: parent } })");
    if (auto *homeWindow = qobject_cast<QQuickWindow *>(homeEngine.rootObjects().value(0))) {
        QObject::connect(homeWindow, &QQuickWindow::frameSwapped, homeWindow, [&] {
            if (answered >= 0 && paintMs < 0) {
                paintMs = double(clock.nsecsElapsed() - answered) / 1e6;
                QMetaObject::invokeMethod(&app, &QGuiApplication::quit, Qt::QueuedConnection);
            }
        }, Qt::DirectConnection);
        QTimer::singleShot(30000, &app, &QGuiApplication::quit);
        app.exec();
    }

    report("grid scroll:", grid);
    report("search scroll:", search);
    report("bare GridView:", bare);
    std::printf("home: answer read to painted %.1f ms\n", paintMs);
    const double p95 = percentile(grid.intervals, 0.95);
    const double bareP95 = percentile(bare.intervals, 0.95);
    bench::tableRow(5, "grid scroll frame interval p95", bench::format("%.1f ms", p95),
                    bench::format("bare GridView %.1f ms", bareP95), bench::format("%.2fx", p95 / bareP95), "<= 1.1x",
                    p95 <= bareP95 * 1.1);
    lu::Localization::setInstance(nullptr);
    return grid.titles >= 500 && search.titles >= 500 && paintMs >= 0 ? 0 : 1;
}
