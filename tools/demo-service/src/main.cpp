// lumora-demo-service: the client's API contract on 127.0.0.1 with generated sample data.
#include "accounts.h"
#include "catalog.h"
#include "database.h"
#include "fair_gate.h"
#include "http_util.h"
#include "images.h"
#include "library.h"
#include "media.h"
#include "media_links.h"
#include "notifications.h"
#include "payments.h"
#include "push.h"
#include "request_parse.h"
#include "secrets.h"
#include "tickets.h"
#include "social.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

using namespace demo;

namespace {

const std::string kApi = "/api/v1";
// Set by the signal handler and by the server thread when listening ends; the timer in main polls
// it and does the actual stopping.
std::atomic<bool> g_stop{false};

// A signal handler may do very little, so it only stores the flag and leaves Qt and the server to
// the main thread.
void onSignal(int) { g_stop = true; }

// Answers with the picture for the given spec, or with 304 and no body when the client already
// holds it. The caching headers are set before that choice, so both answers carry them.
void serveImage(Images &images, const ImageSpec &wanted, const httplib::Request &req, httplib::Response &res)
{
    auto file = images.get(wanted);
    if (!file)
        return sendMessage(res, 500, QStringLiteral("The image could not be generated."));
    res.set_header("Cache-Control", "public, max-age=604800");
    res.set_header("ETag", file->etag.toStdString());
    // The header must equal the tag exactly; any other value gets the whole picture with 200.
    if (req.get_header_value("If-None-Match") == file->etag.toStdString()) {
        res.status = 304;
        return;
    }
    res.status = 200;
    res.set_content(file->bytes.constData(), size_t(file->bytes.size()), file->contentType.constData());
}

// Registers the open catalogue reads and the artwork. The handlers keep references to the
// arguments, so these must stay alive for as long as the server can run a handler.
void registerCatalogue(httplib::Server &server, const Catalog &catalog, const Library &library, const Social &social,
                       Images &images)
{
    using httplib::Request;
    using httplib::Response;
    const std::string p = kApi;
    auto view = [&library](const Request &req) { return library.view(req); };
    // Answers that hold titles: a signed-in reader sees its progress on each.
    auto sendTitles = [&library](const Request &req, Response &res, json::value answer) {
        // Works on the answer in place, so it has to come before the answer is written out by
        // sendJson.
        library.addProgress(req, answer);
        sendJson(res, 200, answer);
    };

    server.Get(p + "/home", [&catalog, view, sendTitles](const Request &req, Response &res) {
        sendTitles(req, res, catalog.home(view(req)));
    });
    server.Get(p + "/genres", [&catalog, view](const Request &req, Response &res) {
        sendJson(res, 200, json::object{{"data", catalog.genreList(view(req))}});
    });
    server.Get(p + "/categories", [&catalog, view](const Request &req, Response &res) {
        sendJson(res, 200, json::object{{"data", catalog.categoryList(view(req))}});
    });
    // The group takes no slash, so a longer path below a genre does not match this route.
    server.Get(p + R"(/genres/([^/]+))", [&catalog, view, sendTitles](const Request &req, Response &res) {
        if (auto answer = catalog.byGenre(view(req), capture(req, 1)))
            return sendTitles(req, res, std::move(*answer));
        sendMessage(res, 404, QStringLiteral("Genre not found."));
    });
    server.Get(p + R"(/categories/([^/]+))", [&catalog, view, sendTitles](const Request &req, Response &res) {
        if (auto answer = catalog.byCategory(view(req), capture(req, 1)))
            return sendTitles(req, res, std::move(*answer));
        sendMessage(res, 404, QStringLiteral("Category not found."));
    });

    // Movies and series get the same three routes. Each handler captures series by value, because
    // the loop variable is gone by the time a request arrives.
    for (bool series : {false, true}) {
        const std::string kind = series ? "/series" : "/movies";
        server.Get(p + kind, [&catalog, view, series, sendTitles](const Request &req, Response &res) {
            ListQuery q;
            q.series = series;
            Validation errors;
            // A missing sort, an empty one and "newest" all leave the default of ListQuery in
            // place; other unknown words are an error.
            if (req.has_param("sort")) {
                QString sort = QString::fromStdString(req.get_param_value("sort"));
                if (sort == u"rating" || sort == u"year" || sort == u"updated")
                    q.sort = sort;
                else if (!sort.isEmpty() && sort != u"newest")
                    errors.add("sort", QStringLiteral("The selected sort is invalid."));
            }
            // Keeps a parameter that is absent (nullopt) apart from one that is present but empty
            // (an empty string).
            auto text = [&req](const char *key) -> std::optional<QString> {
                if (!req.has_param(key))
                    return std::nullopt;
                return QString::fromStdString(req.get_param_value(key));
            };
            q.q = text("q");
            q.genre = text("genre");
            q.category = text("category");
            q.yearMin = intParam(req, "year_min", errors);
            q.yearMax = intParam(req, "year_max", errors);
            // An absent page becomes 1 and an absent per_page 21. The has() checks below keep a
            // key that already has an error from getting a second one.
            q.page = intParam(req, "page", errors).value_or(1);
            q.perPage = intParam(req, "per_page", errors).value_or(21);
            if (q.page < 1 && !errors.has("page"))
                errors.add("page", QStringLiteral("The page must be at least 1."));
            if ((q.perPage < 1 || q.perPage > 100) && !errors.has("per_page"))
                errors.add("per_page", QStringLiteral("The per page must be between 1 and 100."));
            // Checked only after every parameter was read, so one answer reports all the faulty
            // ones.
            if (!errors.empty())
                return errors.send(res);
            sendTitles(req, res, catalog.list(view(req), q));
        });
        server.Get(p + kind + R"(/([^/]+))", [&catalog, &social, view, series, sendTitles](const Request &req, Response &res) {
            if (const TitleRec *t = catalog.title(series, capture(req, 1))) {
                json::object full = catalog.full(view(req), *t);
                // Votes are added while the title is still a plain object; after this it is moved
                // into the answer, where sendTitles adds the progress.
                social.addVotes(req, full);
                return sendTitles(req, res, json::object{{"data", std::move(full)}});
            }
            sendMessage(res, 404, QStringLiteral("Title not found."));
        });
        server.Get(p + kind + R"(/([^/]+)/related)", [&catalog, view, series, sendTitles](const Request &req, Response &res) {
            if (const TitleRec *t = catalog.title(series, capture(req, 1)))
                return sendTitles(req, res, json::object{{"data", catalog.related(view(req), *t)}});
            sendMessage(res, 404, QStringLiteral("Title not found."));
        });
    }

    server.Get(p + R"(/actors/([^/]+))", [&catalog, view, sendTitles](const Request &req, Response &res) {
        // Text that is not a number, or is too large for an int, falls through to the same 404 as
        // an unknown actor.
        bool ok = false;
        const int id = capture(req, 1).toInt(&ok);
        if (ok) {
            if (auto answer = catalog.actor(view(req), id))
                return sendTitles(req, res, std::move(*answer));
        }
        sendMessage(res, 404, QStringLiteral("Actor not found."));
    });
    server.Get(p + "/tv", [&catalog, view](const Request &req, Response &res) {
        sendJson(res, 200, json::object{{"data", catalog.tv(view(req))}});
    });

    // Artwork.
    // Ids are read in their one canonical spelling ("7", never "07"), so each picture has one name and one file.
    auto id = [](const Request &req, int index) { return parse::canonicalId(req.matches[index].str()).value_or(-1); };
    server.Get(R"(/media/(posters|backdrops)/(movie|series)-(\d+)\.jpg)", [&catalog, &images, id](const Request &req, Response &res) {
        const bool poster = req.matches[1] == "posters";
        const bool series = req.matches[2] == "series";
        const TitleRec *t = catalog.titleById(series, id(req, 3));
        if (!t)
            return sendMessage(res, 404, QStringLiteral("Not found."));
        // The spec's name uses the plural folder word: /media/posters/movie-7.jpg becomes
        // posters-movie-7.jpg. A backdrop is shifted by 25 in hue, so a title with hue 100 has a
        // poster at 100 and a backdrop at 125.
        ImageSpec wanted{poster ? ImageSpec::Kind::poster : ImageSpec::Kind::backdrop,
                       QStringLiteral("%1-%2-%3.jpg").arg(poster ? "posters" : "backdrops", series ? "series" : "movie").arg(t->id),
                       t->title,
                       {QString(), QString::number(t->year) + (series ? QStringLiteral(" · SERIES") : QString())},
                       t->hue + (poster ? 0 : 25)};
        serveImage(images, wanted, req, res);
    });
    server.Get(R"(/media/stills/(\d+)\.jpg)", [&catalog, &images, id](const Request &req, Response &res) {
        const EpisodeRec *e = catalog.episodeById(id(req, 1));
        if (!e)
            return sendMessage(res, 404, QStringLiteral("Not found."));
        // The episode holds its series as an index into titles(), not as an id.
        const TitleRec &s = catalog.titles()[e->series];
        // The hue moves by 17 per episode so that neighbouring stills differ: episode 3 of a
        // series with hue 100 gets 100 + 3 * 17 = 151.
        ImageSpec wanted{ImageSpec::Kind::still, QStringLiteral("still-%1.jpg").arg(e->id), e->title,
                       {QString(), QStringLiteral("%1 · S%2 E%3").arg(s.title.en).arg(e->season).arg(e->number)},
                       s.hue + e->number * 17};
        serveImage(images, wanted, req, res);
    });
    server.Get(R"(/media/actors/(\d+)\.jpg)", [&catalog, &images, id](const Request &req, Response &res) {
        const ActorRec *a = catalog.actorById(id(req, 1));
        if (!a)
            return sendMessage(res, 404, QStringLiteral("Not found."));
        serveImage(images, {ImageSpec::Kind::photo, QStringLiteral("actor-%1.jpg").arg(a->id), a->name, {}, a->hue}, req, res);
    });
    server.Get(R"(/media/logos/(\d+)\.png)", [&catalog, &images, id](const Request &req, Response &res) {
        const ChannelRec *c = catalog.channelById(id(req, 1));
        if (!c)
            return sendMessage(res, 404, QStringLiteral("Not found."));
        serveImage(images, {ImageSpec::Kind::logo, QStringLiteral("logo-%1.png").arg(c->id), c->name, {}, c->hue}, req, res);
    });
    // The inner group does not capture, so group 1 is the whole name, such as episode-12, and
    // group 2 is the language.
    server.Get(R"(/media/subtitles/((?:movie|episode)-\d+)-(fa|en)\.vtt)", [&catalog](const Request &req, Response &res) {
        // A separate flag tells an unknown title from a track, so the text itself need not be
        // inspected.
        bool found = false;
        QByteArray vtt = subtitleTrack(catalog, capture(req, 1), req.matches[2] == "fa", &found);
        if (!found)
            return sendMessage(res, 404, QStringLiteral("Not found."));
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(vtt.constData(), size_t(vtt.size()), "text/vtt; charset=utf-8");
    });
}

// What the version route announces; main fills it from the command line and checks the version
// before use.
struct Release {
    QString latest;
    bool forced = false;
};

// The handlers capture release and base by value, so they do not depend on the caller's objects.
// The answer offers download links built on base, and the second route serves the pages behind
// them.
void registerAppVersion(httplib::Server &server, const Release &release, const QString &base)
{
    using httplib::Request;
    using httplib::Response;
    server.Get(kApi + "/app/version", [release, base](const Request &req, Response &res) {
        const Text changelog{QStringLiteral("نسخه‌ی %1: پخش روان‌تر و رفع چند اشکال.").arg(release.latest),
                             QStringLiteral("Version %1: smoother playback and a few fixes.").arg(release.latest)};
        // Only the desktop platforms have a page here; the others have no link to offer.
        sendJson(res, 200,
                 json::object{{"latest_version", js(release.latest)},
                              {"force_update", release.forced},
                              {"changelog", js(pick(req, changelog))},
                              {"links", json::object{{"android", nullptr},
                                                     {"ios", nullptr},
                                                     {"windows", js(base + QStringLiteral("/download/windows"))},
                                                     {"mac", js(base + QStringLiteral("/download/mac"))},
                                                     {"linux", js(base + QStringLiteral("/download/linux"))}}}});
    });
    server.Get(R"(/download/(windows|mac|linux))", [release](const Request &req, Response &res) {
        // The version comes from the command line and is escaped; the platform can only be one of
        // the three words in the pattern. Passing both to one arg() call fills the places in a
        // single pass, so a percent sign in a value is not expanded again.
        const QString page = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Lumora %1</title></head>"
                                            "<body><h1>Lumora %1</h1><p>%2</p></body></html>")
                                 .arg(release.latest.toHtmlEscaped(), capture(req, 1));
        res.set_content(page.toStdString(), "text/html; charset=utf-8");
    });
}

} // namespace

// The HTTP library is built with a listen queue of 5: a crowd of clients connecting at once overflows it and their
// connection attempts are dropped and retried a second or more later. Listening again on the bound socket widens the
// queue (Linux takes a new backlog for a socket that already listens).
void widenListenQueue(int port)
{
    // The socket is found by walking the process's own descriptors. QDir::System is needed because
    // a socket appears there as a link whose target is not a real path. Where /proc is absent the
    // list is empty and the queue keeps its size.
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const int fd = name.toInt(&isNumber);
        if (!isNumber)
            continue;
        // getsockopt fails for files and for descriptors already closed, such as the one used to
        // read this folder, so only listening sockets get past this check.
        int listening = 0;
        socklen_t size = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
            continue;
        // The port is stored in network byte order, hence ntohs. Comparing it leaves other
        // listening sockets alone, and it means the caller must pass the port really bound, not 0.
        // Linux caps the requested 1024 at its own system limit.
        sockaddr_in address{};
        socklen_t addressSize = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &addressSize) == 0
            && address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            ::listen(fd, 1024);
    }
}

// Tightens a data folder left by an older build: every folder in it its owner's only, every file readable and
// writable by its owner only. Links are left alone.
void restrictToOwner(const QString &dataDir)
{
    ::chmod(QFile::encodeName(dataDir).constData(), 0700);
    // Hidden and System bring in dot files and special entries as well. Without FollowSymlinks the
    // walk does not enter linked folders.
    QDirIterator it(dataDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        struct stat st {};
        // lstat looks at the link itself, while chmod would follow it and change a target that may
        // lie outside the folder. For files the mask below only removes bits: 0644 becomes 0600
        // and 0444 becomes 0400.
        if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        ::chmod(path.constData(), S_ISDIR(st.st_mode) ? 0700 : (st.st_mode & 0600));
    }
}

// Starts up in a fixed order: options, data folder, database, clips, bound port, routes, then the
// server on its own thread with the Qt event loop on this one. Wrong option values return 2 and
// failures of the environment return 1, all before the server thread exists, so these early
// returns have nothing to join. The port is bound before the routes because the links in answers
// contain it.
int main(int argc, char **argv)
{
    // Accounts, codes, sessions and the service's keys live in the data folder: nothing the service creates is for
    // other local users, including what SQLite adds beside the database later (-wal, -shm, -journal) and the codes
    // written as mail.
    ::umask(077);
    // Fonts and painting need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumora-demo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local demo service for the Lumora client."));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                               QStringLiteral("port"), QStringLiteral("8765"));
    QCommandLineOption dataOpt(QStringLiteral("data-dir"), QStringLiteral("Folder for the database, images and codes."),
                               QStringLiteral("dir"));
    QCommandLineOption resetOpt(QStringLiteral("reset"), QStringLiteral("Forget all state (accounts, images) first."));
    QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the generated catalogue."),
                               QStringLiteral("n"));
    QCommandLineOption blockOpt(QStringLiteral("block"), QStringLiteral("Block the account with this e-mail."),
                                QStringLiteral("email"));
    QCommandLineOption unblockOpt(QStringLiteral("unblock"), QStringLiteral("Unblock the account with this e-mail."),
                                  QStringLiteral("email"));
    QCommandLineOption quietOpt(QStringLiteral("quiet"), QStringLiteral("Do not log each request."));
    QCommandLineOption mediaOpt(QStringLiteral("media-dir"),
                                QStringLiteral("Folder for the generated clips (default: <data-dir>/media); kept by --reset."),
                                QStringLiteral("dir"));
    QCommandLineOption quickMediaOpt(QStringLiteral("quick-media"),
                                     QStringLiteral("Make the episode-length clip two minutes long (tests)."));
    QCommandLineOption noMediaOpt(QStringLiteral("no-media"), QStringLiteral("Generate no clips; video routes answer 404."));
    QCommandLineOption latestOpt(QStringLiteral("latest-version"),
                                 QStringLiteral("Version announced as the latest release (default 1.0.0)."),
                                 QStringLiteral("x.y.z"), QStringLiteral("1.0.0"));
    QCommandLineOption forceOpt(QStringLiteral("force-update"), QStringLiteral("Announce the latest release as a forced update."));
    QCommandLineOption staffDelayOpt(QStringLiteral("staff-reply-delay"),
                                     QStringLiteral("Seconds before the staff answers a ticket message (default 5)."),
                                     QStringLiteral("seconds"), QStringLiteral("5"));
    QCommandLineOption tokenLifetimeOpt(QStringLiteral("token-lifetime"),
                                        QStringLiteral("How long a sign-in lasts: 30d (default), 12h, 15m, 90s."),
                                        QStringLiteral("duration"), QStringLiteral("30d"));
    parser.addOption(tokenLifetimeOpt);
    parser.addOption(staffDelayOpt);
    parser.addOptions({portOpt, dataOpt, resetOpt, seedOpt, blockOpt, unblockOpt, quietOpt, mediaOpt, quickMediaOpt, noMediaOpt,
                       latestOpt, forceOpt});
    // Ends the process itself for --help or an unknown option, so the code below sees only options
    // that were declared.
    parser.process(app);

    const Release release{parser.value(latestOpt).trimmed(), parser.isSet(forceOpt)};
    // Takes 1, 1.2.0 and 1.2.0-rc.1, but not v1.2 or a version that ends in a dot.
    static const QRegularExpression versionRe(QStringLiteral(R"(^\d+(\.\d+)*(-[0-9A-Za-z.]+)?$)"));
    if (!versionRe.match(release.latest).hasMatch()) {
        std::fprintf(stderr, "invalid --latest-version (expected digits and dots, like 1.2.0)\n");
        return 2;
    }

    bool ok = false;
    const double staffDelay = parser.value(staffDelayOpt).toDouble(&ok);
    if (!ok || staffDelay < 0 || staffDelay > 86400) {
        std::fprintf(stderr, "invalid --staff-reply-delay\n");
        return 2;
    }
    // The lifetime is set on the class, not on an object, so it is in place before an account or a
    // route exists.
    const auto tokenLifetime = parse::duration(parser.value(tokenLifetimeOpt).trimmed().toStdString());
    if (!tokenLifetime) {
        std::fprintf(stderr, "invalid --token-lifetime (a number with s, m, h or d, like 30d)\n");
        return 2;
    }
    Accounts::setTokenLifetime(*tokenLifetime);
    const int port = parser.value(portOpt).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        std::fprintf(stderr, "invalid --port\n");
        return 2;
    }
    // A relative folder is made absolute here, so that later paths do not depend on the working
    // directory.
    const QString dataDir = parser.isSet(dataOpt)
        ? QDir(parser.value(dataOpt)).absolutePath()
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumora-demo-service");
    // Has to run before the database is opened. The -wal and -shm files go with state.db, since
    // SQLite would otherwise find a log that belongs to a deleted database. The stored seed goes
    // too, so without --seed the next catalogue is made from 42 again. A file that does not exist
    // is no error.
    if (parser.isSet(resetOpt)) {
        for (const char *f : {"state.db", "state.db-wal", "state.db-shm"})
            QFile::remove(dataDir + u'/' + QString::fromLatin1(f));
        QDir(dataDir + QStringLiteral("/images")).removeRecursively();
        QDir(dataDir + QStringLiteral("/codes")).removeRecursively();
    }
    if (!QDir().mkpath(dataDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dataDir));
        return 1;
    }
    // Done before the database is opened, so files from an earlier run have their new modes before
    // they are used.
    restrictToOwner(dataDir);

    Accounts accounts(dataDir + QStringLiteral("/codes"));
    // The last source that applies wins: 42, then the seed stored by an earlier run, then --seed.
    // A service once started with --seed 7 therefore keeps 7 on later starts without the option.
    quint64 seed = 42;
    try {
        Database::open(dataDir + QStringLiteral("/state.db"));
        Statement stored("SELECT value FROM meta WHERE key = 'seed'");
        if (stored.step())
            seed = stored.text(0).toULongLong();
        if (parser.isSet(seedOpt)) {
            seed = parser.value(seedOpt).toULongLong(&ok);
            if (!ok) {
                std::fprintf(stderr, "invalid --seed\n");
                return 2;
            }
        }
        // Writes the seed back even when it did not change, which also covers the first run. It is
        // bound and read as text because a quint64 can exceed SQLite's signed integers.
        Statement("INSERT OR REPLACE INTO meta (key, value) VALUES ('seed', ?)").bind(1, QString::number(seed)).run();
        // Comes before the block options, so that these can name a demo account on a new database.
        accounts.seedDemoAccounts();
        // An unknown address only prints a line and the start goes on. Unblocking follows
        // blocking, so an address given to both options ends up unblocked.
        for (const QString &email : parser.values(blockOpt))
            if (!accounts.setBlocked(email, true))
                std::fprintf(stderr, "no account %s to block\n", qPrintable(email));
        for (const QString &email : parser.values(unblockOpt))
            accounts.setBlocked(email, false);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "database: %s\n", e.what());
        return 1;
    }

    Media media(parser.isSet(mediaOpt) ? QDir(parser.value(mediaOpt)).absolutePath() : dataDir + QStringLiteral("/media"),
                parser.isSet(quickMediaOpt));
    // Every clip exists before the service listens, so every title plays from its first answer.
    if (!parser.isSet(noMediaOpt))
        media.prepare();

    // Built from the seed once and const from then on; the handlers on all worker threads read
    // this one object through references.
    const Catalog catalog(seed);
    // Each seed has its own folder, such as images/42, because the same file name stands for a
    // different picture in another catalogue.
    Images images(dataDir + QStringLiteral("/images/") + QString::number(seed), seed);

    httplib::Server server;
    // Each open connection holds a worker while it is kept alive: enough workers for a few hundred clients,
    // and idle connections let go soon, so a crowd of keep-alive clients cannot starve new ones.
    server.new_task_queue = [] { return new httplib::ThreadPool(256); };
    server.set_keep_alive_timeout(2);
    // Reconnecting after every few requests costs a handshake and a worker hand-off under load.
    server.set_keep_alive_max_count(1000);
    // 1 << 20 is 1048576 bytes; the library refuses a larger request body with 413.
    server.set_payload_max_length(1 << 20);
    // Handlers run at most a few at a time, in arrival order; streaming a file happens after the handler returns,
    // outside the gate. Requests refused before routing never enter, so the exit only releases what was taken.
    static FairGate gate(int(std::max(2u, std::thread::hardware_concurrency())) * 2);
    // One flag per worker thread works because a request passes both hooks on the same thread. The
    // gate's size is twice the core count with at least 2 cores assumed: 8 cores give 16 places,
    // and an unknown count, reported as 0, gives 4.
    static thread_local bool holding = false;
    server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        // Each range is a pass over the answer: a request for hundreds of them is refused before any route runs.
        if (req.ranges.size() > parse::kMaxRanges) {
            // Returns before gate.enter(), so holding stays false and the post-routing hook gives
            // nothing back for this request.
            refuseRanges(req, res, std::nullopt);
            return httplib::Server::HandlerResponse::Handled;
        }
        // May wait for a free place. The flag is set only after enter() returns, so it is true
        // just while this thread really has a place.
        gate.enter();
        holding = true;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Also runs for answers that never took a place, which is why it asks the flag first. Clearing
    // the flag pairs each enter() with one leave(); an extra leave() would let more handlers in
    // than the gate allows.
    server.set_post_routing_handler([](const httplib::Request &, httplib::Response &) {
        if (holding) {
            holding = false;
            gate.leave();
        }
    });
    int boundPort = port;
    // With port 0 the system picks a free port and the call returns it, or a negative number on
    // failure. From here on boundPort is the one to use, since port may still be 0.
    if (port == 0) {
        boundPort = server.bind_to_any_port("127.0.0.1");
        ok = boundPort > 0;
    } else {
        ok = server.bind_to_port("127.0.0.1", port);
    }
    if (!ok) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Needs the socket to be bound and listening already, so it cannot move above the bind calls.
    widenListenQueue(boundPort);
    // Built from the bound port, so links in answers also work when --port 0 let the system
    // choose.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(boundPort);

    // Held by pointer because it is created inside the try block but must live on after it. The
    // library and the media routes both use this one object, so links signed for one are checked
    // with the same secret by the other.
    std::unique_ptr<MediaLinks> paidMedia;
    try {
        paidMedia = std::make_unique<MediaLinks>(ownerOnlySecret(dataDir + QStringLiteral("/media-secret")));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "media: %s\n", e.what());
        return 1;
    }
    const Library library(catalog, base, *paidMedia);
    const Notifications notifications(catalog);
    const Social social(catalog);
    const Payments payments(base);
    // Seconds become whole milliseconds: 5 gives 5000 and 0.5 gives 500.
    const Tickets tickets(std::int64_t(staffDelay * 1000));
    // The same pattern as paidMedia: if the hub cannot be set up, the service reports it and ends
    // before it answers a request.
    std::unique_ptr<PushHub> push;
    try {
        push = std::make_unique<PushHub>(dataDir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "push: %s\n", e.what());
        return 1;
    }
    // The library tries routes in the order they were registered and takes the first match, so the
    // specific routes here must all come before the /me catch-all below.
    accounts.registerRoutes(server, kApi);
    registerCatalogue(server, catalog, library, social, images);
    social.registerRoutes(server, kApi);
    payments.registerRoutes(server, kApi);
    tickets.registerRoutes(server, kApi);
    library.registerRoutes(server, kApi);
    notifications.registerRoutes(server, kApi);
    push->registerRoutes(server, kApi);
    registerAppVersion(server, release, base);
    // Registered with --no-media too; the clips are then simply not there and the routes answer
    // 404.
    media.registerRoutes(server, catalog, *paidMedia);
    // Everything under /me needs a session; unknown paths there are 404 only for a valid one.
    auto meGuard = [](const httplib::Request &req, httplib::Response &res) {
        // When authentication fails, the answer is whatever authenticate put into res, and the
        // guard adds nothing to it.
        if (Accounts::authenticate(req, res))
            sendMessage(res, 404, QStringLiteral("Not found."));
    };
    // Matches /api/v1/me and /api/v1/me/anything, but not /api/v1/menu, because the optional part
    // must begin with a slash.
    const std::string mePattern = kApi + "/me(/.*)?";
    // Must stay the last registration: placed earlier, it would catch the real /me routes and
    // answer 404 for them.
    server.Get(mePattern, meGuard).Post(mePattern, meGuard).Patch(mePattern, meGuard).Put(mePattern, meGuard).Delete(mePattern, meGuard);

    // The library calls this for error statuses. A handler that already wrote its own message
    // keeps it; only an empty answer, such as the 404 for an unmatched path, gets a general one.
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        sendMessage(res, res.status, res.status == 404 ? QStringLiteral("Not found.") : QStringLiteral("Request failed."));
    });
    // The exception's text goes to stderr only, and the client gets a general message with 500.
    // The exception has to be thrown again to reach its text, since an exception_ptr cannot be
    // read directly.
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        QString what = QStringLiteral("unknown error");
        try {
            // Rethrowing an empty exception_ptr is undefined, so that case keeps the default text.
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        std::fprintf(stderr, "error on %s %s: %s\n", req.method.c_str(), req.path.c_str(), qPrintable(what));
        sendMessage(res, 500, QStringLiteral("Server error."));
    });
    if (!parser.isSet(quietOpt)) {
        // Flushed line by line, because stdout to a pipe or file is otherwise buffered and the log
        // would lag behind.
        server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::fprintf(stdout, "%d %s %s\n", res.status, req.method.c_str(), req.path.c_str());
            std::fflush(stdout);
        });
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer stopWatch;
    // Runs on the main thread every 100 ms, so a signal takes effect within about that time. As
    // the server thread sets the same flag, the process also ends when listening stops without a
    // signal.
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [&] {
        if (g_stop) {
            // Open event streams each hold a worker, so they are ended before the server is asked
            // to stop.
            push->stop();
            server.stop();
            app.quit();
        }
    });
    stopWatch.start(100);

    // A thread can only be joined without a time limit; the promise lets main wait for the server
    // thread for a limited time.
    std::promise<void> loopDone;
    std::future<void> loopFinished = loopDone.get_future();
    std::thread loop([&] {
        // Blocks until the server stops. The flag set afterwards makes the timer end the event
        // loop, which would otherwise run on with no server behind it.
        server.listen_after_bind();
        g_stop = true;
        loopDone.set_value();
    });
    std::printf("lumora-demo-service: data in %s, seed %llu, %d titles\n", qPrintable(dataDir),
                static_cast<unsigned long long>(seed), int(catalog.titles().size()));
    // Prints the real port, which a caller that used --port 0 needs to know, and is flushed so
    // that a reading process sees it at once. The socket already listens, so a client connecting
    // now waits in the queue even if the thread has not started.
    std::printf("lumora-demo-service listening on %s/api/v1\n", qPrintable(base));
    std::fflush(stdout);
    const int rc = app.exec();
    // Repeats the timer's two calls for an event loop that ended in another way, so both must bear
    // being called twice.
    push->stop();
    server.stop();
    // Idle keep-alive connections hold workers for seconds; every answer is already sent and committed.
    if (loopFinished.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        // _Exit runs no destructors and flushes no streams, so the output is flushed by hand.
        // Returning normally is not possible here: destroying a thread that was not joined
        // terminates the program.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(rc);
    }
    // The handlers refer to locals of main, such as library and push, which are destroyed on
    // return, so the server thread must have ended first.
    loop.join();
    return rc;
}
