#include "media.h"

#include "catalog.h"
#include "http_util.h"
#include "live_loop.h"
#include "media_links.h"
#include "request_parse.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>

namespace demo {

namespace {

const char kFont[] = "/usr/share/fonts/opentype/inter/Inter-Bold.otf";

// Runs ffmpeg with a progress line every tenth of the way; the output appears only when complete.
bool runFfmpeg(const QString &ffmpeg, QStringList args, const QString &label, double seconds)
{
    QProcess p;
    p.setProgram(ffmpeg);
    p.setArguments(QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-nostats"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                               QStringLiteral("-y")}
                   + args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // ffmpeg ends with the service, even when the service is killed outright.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start();
    if (!p.waitForStarted(10000))
        return false;
    int shown = -1;
    QByteArray pending;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(500);
        pending += p.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (line.startsWith("out_time_us=") && seconds > 0) {
                const int percent = int(qBound(0.0, line.mid(12).toDouble() / 1e6 / seconds * 100, 100.0));
                if (percent / 10 > shown / 10) {
                    shown = percent;
                    std::printf("media: generating %s %d%%\n", qPrintable(label), percent);
                    std::fflush(stdout);
                }
            }
        }
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "media: ffmpeg failed for %s: %s\n", qPrintable(label), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The title, and under it the clip's own clock unless the clip is a piece repeated into a longer one.
QString drawText(const QString &title, bool clock = true)
{
    if (!QFile::exists(QString::fromLatin1(kFont)))
        return QStringLiteral("null");
    const QString font = QString::fromLatin1(kFont);
    QString text = QStringLiteral("drawtext=fontfile=%1:text='%2':x=(w-text_w)/2:y=h/2-text_h:fontsize=h/9:"
                                  "fontcolor=white:box=1:boxcolor=black@0.5:boxborderw=8")
                       .arg(font, title);
    if (clock)
        text += QStringLiteral(",drawtext=fontfile=%1:text='%{pts\\:hms}':x=(w-text_w)/2:y=h/2+text_h:fontsize=h/12:"
                               "fontcolor=white:box=1:boxcolor=black@0.5:boxborderw=6")
                    .arg(font);
    return text;
}

} // namespace

Media::Media(QString folder, bool quick) : m_folder(std::move(folder)), m_quick(quick)
{
    m_onAir.start();
}

// Quick and full sets have their own names, so one folder never mixes their lengths.
QString Media::clipName(int n) const { return QStringLiteral("clip-%1%2.mp4").arg(n).arg(m_quick ? "-quick" : ""); }
QString Media::longName() const { return m_quick ? QStringLiteral("episode-long-quick.mp4") : QStringLiteral("episode-long.mp4"); }
// Not "live": that folder held six-second segments, too long for a window that visibly moves.
QString Media::liveDir(int n) const { return m_folder + QStringLiteral("/channels%1/%2").arg(m_quick ? "-quick" : "").arg(n); }

namespace {

struct Job {
    QString file;
    QString label;
    double seconds;
    QStringList args;
};

// Encodes the job into `folder` unless its file is already there.
bool encode(const QString &ffmpeg, const QString &folder, Job job)
{
    const QString target = folder + u'/' + job.file;
    if (QFileInfo(target).size() > 0)
        return true;
    const QString part = target + QStringLiteral(".part.mp4");
    job.args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-crf") << QStringLiteral("36") << QStringLiteral("-g")
             << QStringLiteral("48") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
             << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("48k")
             << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-shortest")
             << QStringLiteral("-movflags") << QStringLiteral("+faststart") << part;
    if (!runFfmpeg(ffmpeg, job.args, job.label, job.seconds) || !QFile::rename(part, target)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

QString findFfmpeg()
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        std::fprintf(stderr, "media: ffmpeg is not installed; video routes will answer 404\n");
    return ffmpeg;
}

} // namespace

bool Media::prepare()
{
    const bool ok = prepareClips() && prepareLong();
    if (ok)
        std::printf("media: ready in %s\n", qPrintable(m_folder));
    std::fflush(stdout);
    return ok;
}

bool Media::prepareClips()
{
    QDir().mkpath(m_folder);
    const QString ffmpeg = findFfmpeg();
    if (ffmpeg.isEmpty())
        return false;
    const char *sources[kShortClips] = {"smptehdbars=size=640x360:rate=24", "color=c=0x1d3557:size=640x360:rate=24",
                                        "color=c=0x6a040f:size=640x360:rate=24"};
    const int shortSeconds = m_quick ? 10 : 60;
    for (int i = 0; i < kShortClips; ++i) {
        const Job job{clipName(i + 1), QStringLiteral("clip %1 of %2").arg(i + 1).arg(kShortClips), double(shortSeconds),
                      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QString::fromLatin1(sources[i]) + QStringLiteral(":duration=%1").arg(shortSeconds),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(220 * (i + 1)).arg(shortSeconds),
                       QStringLiteral("-vf"), drawText(QStringLiteral("Lumora demo %1").arg(i + 1))}};
        if (!encode(ffmpeg, m_folder, job))
            return false;
    }

    // Live channels: each short clip cut into two-second segments (a keyframe every 48 frames at 24 fps), which the
    // routes loop into a live window. The list ffmpeg writes only tells their names and durations.
    for (int i = 1; i <= kShortClips; ++i) {
        const QString dir = liveDir(i);
        if (QFile::exists(dir + QStringLiteral("/segments.m3u8")))
            continue;
        const QString part = dir + QStringLiteral(".part");
        QDir(part).removeRecursively();
        QDir().mkpath(part);
        const bool made = runFfmpeg(ffmpeg,
                                    {QStringLiteral("-i"), m_folder + u'/' + clipName(i),
                                     QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                                     QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
                                     QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                                     QStringLiteral("-hls_segment_filename"), part + QStringLiteral("/seg%03d.ts"),
                                     part + QStringLiteral("/segments.m3u8")},
                                    QStringLiteral("channel stream %1").arg(i), shortSeconds);
        QDir(dir).removeRecursively();
        if (!made || !QDir().rename(part, dir)) {
            QDir(part).removeRecursively();
            return false;
        }
    }
    return true;
}

// One short piece encoded, then repeated into the episode's length by copying its streams: seconds instead of
// the most of a minute that encoding the whole length took, so every title plays as soon as the service listens.
bool Media::prepareLong()
{
    const QString target = m_folder + u'/' + longName();
    if (QFileInfo(target).size() > 0)
        return true;
    const QString ffmpeg = findFfmpeg();
    if (ffmpeg.isEmpty())
        return false;
    const int pieceSeconds = m_quick ? 10 : 60;
    const int pieces = m_quick ? 12 : 40;
    const QString piece = m_quick ? QStringLiteral("episode-piece-quick.mp4") : QStringLiteral("episode-piece.mp4");
    if (!encode(ffmpeg, m_folder,
                {piece, QStringLiteral("episode piece"), double(pieceSeconds),
                 {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("smptebars=size=320x180:rate=5:duration=%1").arg(pieceSeconds), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=330:sample_rate=22050:duration=%1").arg(pieceSeconds),
                  QStringLiteral("-vf"), drawText(QStringLiteral("Episode"), false)}}))
        return false;

    const QString list = target + QStringLiteral(".list");
    QFile listFile(list);
    if (!listFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (int i = 0; i < pieces; ++i)
        listFile.write("file '" + piece.toUtf8() + "'\n");
    listFile.close();
    const QString part = target + QStringLiteral(".part.mp4");
    const bool made = runFfmpeg(ffmpeg,
                                {QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-i"), list,
                                 QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-movflags"),
                                 QStringLiteral("+faststart"), part},
                                QStringLiteral("episode-length clip"), double(pieceSeconds * pieces));
    QFile::remove(list);
    if (!made || !QFile::rename(part, target)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

std::optional<QString> Media::fileFor(const std::string &kind, int n) const
{
    if (n < 1)
        return std::nullopt;
    QString name;
    // The first episode clip is episode-length so that the player's up-next window can be reached.
    if (kind == "episode" && n == 1)
        name = longName();
    else
        name = clipName((n - 1) % kShortClips + 1);
    const QString path = m_folder + u'/' + name;
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

std::optional<Media::Source> Media::sourceFor(const Catalog &catalog, const std::string &kind, int n) const
{
    std::optional<QString> path;
    bool paid = false;
    if (kind == "movie") {
        const TitleRec *t = catalog.titleById(false, n);
        if (!t)
            return std::nullopt;
        path = fileFor(kind, t->clip + 1);
        paid = !t->isFree;
    } else if (kind == "episode") {
        const EpisodeRec *e = catalog.episodeById(n);
        if (!e)
            return std::nullopt;
        path = fileFor(kind, e->clip + 1);
        paid = !catalog.titles()[e->series].isFree;
    } else {
        path = fileFor(kind, n);
    }
    if (!path)
        return std::nullopt;
    return Source{*path, paid};
}

void Media::registerRoutes(httplib::Server &server, const Catalog &catalog, const MediaLinks &links)
{
    using httplib::Request;
    using httplib::Response;

    // The file behind the request's "kind-N" name, or nothing with the answer (404, or 403 for paid media without a
    // valid signature) already given.
    auto lookUp = [this, &catalog, &links](const Request &req, Response &res) -> std::optional<Source> {
        const std::string kind = req.matches[1].str();
        const int n = parse::canonicalId(req.matches[2].str()).value_or(0);
        const auto source = sourceFor(catalog, kind, n);
        const bool allowed = source
            && (!source->paid
                || links.allows(kind + '-' + std::to_string(n), req.get_param_value("expires"),
                                req.get_param_value("signature"), QDateTime::currentSecsSinceEpoch()));
        if (allowed)
            return source;
        // A refusal is not cut to the ranges asked of the file.
        ignoreRanges(req);
        if (!source)
            sendMessage(res, 404, QStringLiteral("Not found."));
        else
            sendMessage(res, 403, QStringLiteral("This address has expired or is not valid. Open the title again to play it."));
        return std::nullopt;
    };

    // Content-Length and byte ranges: the server slices what the provider reads.
    server.Get(R"(/media/video/(movie|episode|trailer)-(\d{1,6})\.mp4)", [lookUp](const Request &req, Response &res) {
        const auto source = lookUp(req, res);
        if (!source)
            return;
        auto file = std::make_shared<std::ifstream>(source->path.toStdString(), std::ios::binary);
        const auto size = size_t(QFileInfo(source->path).size());
        res.set_header("Accept-Ranges", "bytes");
        // A signed address is one person's: no shared cache keeps it.
        res.set_header("Cache-Control", source->paid ? "private, max-age=3600" : "public, max-age=86400");
        if (!acceptRanges(req, res, size))
            return;
        res.set_content_provider(size, "video/mp4", [file](size_t offset, size_t length, httplib::DataSink &sink) {
            char buffer[64 * 1024];
            file->clear();
            file->seekg(std::streamoff(offset));
            const auto n = std::streamsize(std::min(length, sizeof buffer));
            file->read(buffer, n);
            if (file->gcount() <= 0)
                return false;
            return sink.write(buffer, size_t(file->gcount()));
        });
    });

    // The same files without a length, for download progress that cannot know the total.
    server.Get(R"(/media/chunked/(movie|episode|trailer)-(\d{1,6})\.mp4)", [lookUp](const Request &req, Response &res) {
        const auto source = lookUp(req, res);
        if (!source)
            return;
        ignoreRanges(req);
        auto file = std::make_shared<std::ifstream>(source->path.toStdString(), std::ios::binary);
        res.set_chunked_content_provider("video/mp4", [file](size_t, httplib::DataSink &sink) {
            char buffer[64 * 1024];
            file->read(buffer, sizeof buffer);
            if (file->gcount() > 0 && !sink.write(buffer, size_t(file->gcount())))
                return false;
            if (file->eof())
                sink.done();
            return true;
        });
    });

    // A sliding window over the channel's segments looped for ever: no end and a moving media sequence, so players
    // treat it as live and cannot seek. Segment names are virtual sequence numbers, one spelling each.
    server.Get(R"(/media/live/(\d{1,4})/(index\.m3u8|seg(\d{1,10})\.ts))", [this](const Request &req, Response &res) {
        const int channel = parse::canonicalId(req.matches[1].str()).value_or(0);
        const bool playlist = req.matches[2].str() == "index.m3u8";
        const auto sequence = playlist ? std::optional<int>(0) : parse::canonicalId(req.matches[3].str());
        if (channel < 1 || !sequence)
            return sendMessage(res, 404, QStringLiteral("Not found."));
        const QString dir = liveDir((channel - 1) % kShortClips + 1);
        QFile list(dir + QStringLiteral("/segments.m3u8"));
        const auto loop = list.open(QIODevice::ReadOnly) ? LiveLoop::fromSegmentList(list.readAll()) : std::nullopt;
        if (!loop)
            return sendMessage(res, 404, QStringLiteral("Not found."));
        const qint64 now = m_onAir.elapsed();
        if (playlist) {
            const QByteArray text = loop->playlist(now);
            res.set_header("Cache-Control", "no-store");
            res.set_content(text.constData(), size_t(text.size()), "application/vnd.apple.mpegurl");
            return;
        }
        // Names come from the list and are plain "segNNN.ts": the file is inside the channel's folder.
        const auto name = loop->fileFor(*sequence, now);
        QFile segment(name ? dir + u'/' + *name : QString());
        if (!name || !segment.open(QIODevice::ReadOnly))
            return sendMessage(res, 404, QStringLiteral("Not found."));
        const QByteArray bytes = segment.readAll();
        // A sequence number always stands for the same recorded segment.
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content(bytes.constData(), size_t(bytes.size()), "video/mp2t");
    });
}

} // namespace demo
