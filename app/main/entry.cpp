// The module's entry: the start-up sequence, then the root window until it is closed.
#include "lumora_entry.h"

#include "app/lumora_app.h"
#include "core/app_window.h"
#include "core/api_client.h"
#include "core/app_config.h"
#include "core/command_line.h"
#include "core/corner_image_provider.h"
#include "core/deep_links.h"
#include "core/image_cache.h"
#include "core/localization.h"
#include "core/scene_graph_memory.h"
#include "providers/home_provider.h"
#include "services/push_service.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QResource>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "lumora: %s\n", qPrintable(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stderr);
}

void initMediaEngine()
{
    // libmpv parses numbers with the C library: Qt's application object sets the user's locale, undo it for numbers.
    std::setlocale(LC_NUMERIC, "C");
}

void registerFonts()
{
    QDirIterator it(QStringLiteral(":/Lumora/assets/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Stored uncompressed, a font is used in place: FreeType reads the mapped module, and the pages of weights
        // never drawn stay on disk.
        const QResource font(path);
        if (font.compressionAlgorithm() == QResource::NoCompression && font.data())
            QFontDatabase::addApplicationFontFromData(
                QByteArray::fromRawData(reinterpret_cast<const char *>(font.data()), qsizetype(font.size())));
        else
            QFontDatabase::addApplicationFont(path);
    }
}

// Runs `then` once the home feed is first ready (from the offline copy or the service), or now if it already is.
void whenHomeReady(lu::HomeProvider *home, QObject *context, std::function<void()> then)
{
    if (home->loadState() == lu::LoadState::ready) {
        then();
        return;
    }
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(home, &lu::HomeProvider::changed, context, [home, then = std::move(then), watch] {
        if (home->loadState() != lu::LoadState::ready)
            return;
        QObject::disconnect(*watch);
        then();
    });
}

// Steps 3 to 6 of start-up; each one finished before the next.
QCoro::Task<> startUp(QQmlApplicationEngine *engine, lu::LumoraApp *root, lu::InstanceChannel *channel,
                      QStringList links, bool *ok)
{
    auto *l10n = new lu::Localization(QStringLiteral(":/Lumora/assets/translations"), {}, root);
    if (!l10n->initialize())
        fail(QStringLiteral("translations incomplete: %1").arg(l10n->loadError()));
    lu::Localization::setInstance(l10n);

    // The system overlay style has no meaning on a desktop window.

    co_await lu::PushService::instance().initialize();

    l10n->attachEngine(engine);
    // Created now so that clearing the caches also empties images kept by earlier runs.
    lu::ImageCache::instance();
    registerFonts();
    root->start();
    engine->addImportPath(QStringLiteral("qrc:/"));
    lu::registerImageProviders(engine);
    engine->load(QUrl(QStringLiteral("qrc:/Lumora/screens/shell/Main.qml")));
    auto *window = engine->rootObjects().isEmpty() ? nullptr
                                                   : qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window) {
        fail(QStringLiteral("the main window could not be created"));
        *ok = false;
        QCoreApplication::exit(LUMORA_EXIT_FAILED);
        co_return;
    }

    // Diagnostics for the start-up benchmark and the end-to-end tests: announce the first frame on standard
    // output, and close the window a given time after it (through the same path as a user closing it).
    const bool markFirstFrame = qEnvironmentVariableIsSet("LUMORA_FIRST_FRAME_MARK");
    bool closeAfterOk = false;
    const int closeAfterMs = qEnvironmentVariableIntValue("LUMORA_CLOSE_AFTER_MS", &closeAfterOk);
    if (markFirstFrame || closeAfterOk) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
            if (markFirstFrame) {
                std::fputs("first-frame\n", stdout);
                std::fflush(stdout);
            }
            if (closeAfterOk)
                QTimer::singleShot(std::max(0, closeAfterMs), window, &QWindow::close);
        }, Qt::SingleShotConnection);
    }
    // The first frame that shows the home feed, whether from the offline copy or the service.
    if (markFirstFrame) {
        whenHomeReady(root->holder<lu::HomeProvider>(), window, [window] {
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
                std::fputs("home-painted\n", stdout);
                std::fflush(stdout);
            }, Qt::SingleShotConnection);
        });
    }
#ifdef __GLIBC__
    // Start-up frees far more than it keeps (answers read, QML compiled, posters decoded on several threads), and
    // glibc keeps freed pages in its arenas. Once the home has been shown and its posters had time to arrive, they
    // go back to the system: a few megabytes for the whole session.
    whenHomeReady(root->holder<lu::HomeProvider>(), window,
                  [window] { QTimer::singleShot(3000, window, [] { malloc_trim(0); }); });
#endif
    // A later start of the program hands over its links and asks for the window.
    QObject::connect(channel, &lu::InstanceChannel::activateRequested, window, [window] {
        if (window->windowStates() & Qt::WindowMinimized)
            window->showNormal();
        window->show();
        window->raise();
        window->requestActivate();
    });
    QObject::connect(channel, &lu::InstanceChannel::linksReceived, window, [](const QStringList &received) {
        for (const QString &link : received)
            lu::DeepLinks::instance().deliver(link);
    });
    // Links this start was given reach the pages once the first frame is up.
    if (!links.isEmpty()) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [links] {
            QTimer::singleShot(0, [links] {
                for (const QString &link : links)
                    lu::DeepLinks::instance().deliver(link);
            });
        }, Qt::SingleShotConnection);
    }

    // Everything is built: the first frame drawn is the finished page, where the window was last time.
    lu::AppWindow::instance().attach(window);
}

} // namespace

extern "C" Q_DECL_EXPORT int lumora_app_run(const LumoraProject *project)
{
    if (!project || project->argc < 1 || !project->argv)
        return LUMORA_EXIT_FAILED;

    // 0. The command line, before anything needs a display.
    QStringList arguments;
    for (int i = 0; i < project->argc; ++i)
        arguments << QString::fromUtf8(project->argv[i]);
    const lu::CommandLine commandLine = lu::readCommandLine(arguments);
    switch (commandLine.action) {
    case lu::CommandLine::Action::help:
        std::fputs(lu::helpText(lu::defaultApiBase()).toUtf8().constData(), stdout);
        return LUMORA_EXIT_OK;
    case lu::CommandLine::Action::version:
        std::fputs(lu::versionText().toUtf8().constData(), stdout);
        return LUMORA_EXIT_OK;
    case lu::CommandLine::Action::misuse:
        std::fprintf(stderr, "lumora: %s\nTry 'lumora --help' for more information.\n",
                     commandLine.error.toUtf8().constData());
        return LUMORA_EXIT_USAGE;
    case lu::CommandLine::Action::run:
        break;
    }

    // 1. The toolkit, rendering through OpenGL so that the video surface can share the scene's context.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    lu::configureSceneGraphMemory();
    int argc = project->argc;
    auto argv = std::make_unique<char *[]>(size_t(argc) + 1);
    for (int i = 0; i < argc; ++i)
        argv[size_t(i)] = const_cast<char *>(project->argv[i]);
    argv[size_t(argc)] = nullptr;
    QGuiApplication app(argc, argv.get());
    QGuiApplication::setApplicationName(QStringLiteral("Lumora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lumora"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lumora"));
    // The desktop entry (lumora.desktop), by which desktops match the window and the media controls to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumora"));

    const lu::ApiBaseResult base = lu::resolveApiBase(QGuiApplication::arguments(),
                                                      qEnvironmentVariable("LUMORA_API_BASE"),
                                                      lu::defaultApiBase());
    if (!base.error.isEmpty()) {
        fail(base.error);
        return LUMORA_EXIT_FAILED;
    }
    lu::ApiClient::instance().setBaseUrl(base.url);
    const lu::ProxyResult proxy = lu::resolveProxy(QGuiApplication::arguments());
    if (!proxy.error.isEmpty()) {
        fail(proxy.error);
        return LUMORA_EXIT_FAILED;
    }
    lu::useProxy(proxy.proxy);

    // One program per profile: a second start hands its links to the first one and leaves at once.
    const QStringList links = lu::DeepLinks::linksIn(QGuiApplication::arguments().mid(1));
    lu::InstanceChannel channel;
    switch (channel.handOver(links)) {
    case lu::InstanceChannel::HandOver::taken:
        return LUMORA_EXIT_OK;
    case lu::InstanceChannel::HandOver::unanswered:
        // Two full programs on one profile would write over each other's files.
        std::fprintf(stderr, "lumora: another lumora is running on this profile but does not answer; "
                             "close it (or end its process) and start again\n");
        return LUMORA_EXIT_FAILED;
    case lu::InstanceChannel::HandOver::nobody:
        break;
    }
    if (!channel.listen())
        std::fprintf(stderr, "lumora: links from later starts will not reach this window\n");

    // 2. The media engine's process-wide preconditions.
    initMediaEngine();

    int rc = LUMORA_EXIT_FAILED;
    {
        auto root = std::make_unique<lu::LumoraApp>();
        QQmlApplicationEngine engine;
        bool ok = true;
        QTimer::singleShot(0, &app, [&] { startUp(&engine, root.get(), &channel, links, &ok); });
        rc = QGuiApplication::exec();
        if (!ok)
            rc = LUMORA_EXIT_FAILED;
    }
    return rc == LUMORA_EXIT_OK ? LUMORA_EXIT_OK : LUMORA_EXIT_FAILED;
}
