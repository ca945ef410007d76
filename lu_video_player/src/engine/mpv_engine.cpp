#include "mpv_engine.h"

#include "utils/player_log.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QTimer>

#include <mpv/client.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lu {

namespace {

// Reply ids of the observed properties; command and property replies count up from kFirstReplyId.
enum Observed : quint64 {
    kTimePos = 1,
    kDuration,
    kCacheTime,
    kPause,
    kPausedForCache,
    kEofReached,
    kVideoParams,
    kSeekable,
    kHwdecCurrent,
    kFirstReplyId = 100,
};

// Subtitle text: white, 19 px at weight 600 on a 0xCC000000 box. libass sizes a font by its ascent plus descent
// rather than its em, which for Inter is 1.21 em.
constexpr double kSubtitleSizePx = 19.0;
constexpr double kInterLineHeightPerEm = 1.21;
// mpv sizes subtitles in pixels of a surface 720 pixels high and scales them with the real height.
constexpr double kMpvReferenceHeight = 720.0;
constexpr int kRenderWaitMs = 5000;
constexpr const char *kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

QVariant toVariant(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qlonglong(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(toVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), toVariant(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

const mpv_node *mapValue(const mpv_node &node, const char *key)
{
    if (node.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < node.u.list->num; ++i) {
        if (qstrcmp(node.u.list->keys[i], key) == 0)
            return &node.u.list->values[i];
    }
    return nullptr;
}

std::optional<qint64> int64Value(const mpv_node *node)
{
    if (node && node->format == MPV_FORMAT_INT64)
        return node->u.int64;
    return std::nullopt;
}

qint64 toMicroseconds(double seconds)
{
    return std::isfinite(seconds) ? qint64(std::llround(seconds * 1e6)) : 0;
}

// What mpv is given for an accepted URL: web addresses encoded, local files as absolute paths (a path beginning with
// "/" can never be read as a protocol).
QByteArray mpvTarget(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile().toUtf8();
    return url.toString(QUrl::FullyEncoded).toUtf8();
}

// Argument lists are built outside the coroutines (the coroutine rule in the README).
// mpv's own setting for the proxy of one stream: the proxy Qt would use for the address (the --proxy option, else
// the system's settings). libmpv carries only HTTP proxies; a SOCKS proxy cannot be handed to it, so its streams
// then go direct, which the log says.
QString streamProxy(const QUrl &media)
{
    if (media.isLocalFile())
        return {};
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(media));
    const QNetworkProxy proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy) {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(proxy.hostName());
        url.setPort(proxy.port());
        url.setUserName(proxy.user());
        url.setPassword(proxy.password());
        return url.toString(QUrl::FullyEncoded);
    }
    if (proxy.type() == QNetworkProxy::Socks5Proxy)
        qCWarning(lcPlayer) << "the player cannot use a SOCKS proxy: its streams go direct";
    return {};
}

QStringList loadfileArgs(const QUrl &media)
{
    return {QStringLiteral("loadfile"), QString::fromUtf8(mpvTarget(media)), QStringLiteral("replace")};
}

QStringList subAddArgs(const QUrl &url, const QString &title, const QString &language)
{
    return {QStringLiteral("sub-add"), QString::fromUtf8(mpvTarget(url)), QStringLiteral("select"), title, language};
}

} // namespace

MpvCore::~MpvCore()
{
    mpv_terminate_destroy(m_handle);
}

// One asynchronous operation: finished once, awaited at most once.
struct MpvEngine::Pending {
    bool done = false;
    std::optional<QString> error;
    std::coroutine_handle<> waiter;
};

// Holds no owning pointer and never throws from await_resume (the coroutine rule in the README): the waiting
// coroutine keeps the Pending alive in a named local and raises the error itself.
struct MpvEngine::Awaiter {
    Pending *pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
    std::optional<QString> await_resume() const noexcept { return pending->error; }
};

namespace {

void raiseIfFailed(const std::optional<QString> &error)
{
    if (error)
        throw MediaEngineError(error->toStdString());
}

} // namespace

void MpvEngine::finish(const PendingPtr &pending, std::optional<QString> error)
{
    if (!pending || pending->done)
        return;
    pending->done = true;
    pending->error = std::move(error);
    // Resumed from the event loop, never from inside event handling or dispose(), so the waiting code may freely
    // call the engine again (or delete it).
    if (auto h = std::exchange(pending->waiter, {}); h && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

MpvEngine::MpvEngine(Output output, QObject *parent) : MediaEngine(parent), m_output(output)
{
    mpv_handle *h = mpv_create();
    if (!h)
        return; // every operation then fails as on a disposed engine

    const auto set = [h](const char *name, const char *value) { mpv_set_option_string(h, name, value); };
    // Nothing from the user's mpv set-up: no config files, scripts, key bindings or built-in overlays.
    set("config", "no");
    set("load-scripts", "no");
    set("osc", "no");
    set("load-stats-overlay", "no");
    set("load-osd-console", "no");
    set("load-auto-profiles", "no");
    set("input-default-bindings", "no");
    set("input-vo-keyboard", "no");
    set("input-cursor", "no");
    set("osd-level", "0");
    set("terminal", "no");
    // No web-page extraction through external programs, no playlist entries that point elsewhere, no files picked
    // up from beside a local file, and no remembered positions.
    set("ytdl", "no");
    set("load-unsafe-playlists", "no");
    set("sub-auto", "no");
    set("audio-file-auto", "no");
    set("cover-art-auto", "no");
    set("resume-playback", "no");
    set("save-position-on-quit", "no");
    // What a stream (an HLS playlist, say) names may only be fetched from the network: a playlist from the service
    // never reaches a file on this machine. Local files open through mpv's own stream, not through this list.
    set("demuxer-lavf-o", "protocol_whitelist=[http,https,tcp,tls,crypto]");
    // Certificates are checked against the system's authorities (libmpv checks none unless told to).
    set("tls-verify", "yes");
    set("tls-ca-file", kSystemCaBundle);
    // The handle lives from page open to close; the end of the media keeps its last frame and reports eof-reached.
    set("idle", "yes");
    set("keep-open", "yes");
    // Software decoding unless the caller allows the hardware (setHardwareDecoding).
    set("hwdec", "no");
    if (output == Output::Headless) {
        set("vo", "null");
        set("ao", "null");
    } else {
        // The libmpv output starts only once a render context exists; until then frames go nowhere.
        set("vo", "null");
        set("keepaspect", "yes");
    }
    set("sub-color", "#FFFFFFFF");
    set("sub-back-color", "#CC000000"); // with a background colour mpv draws an opaque box behind each line
    set("sub-border-size", "0");
    set("sub-shadow-offset", "0");
    set("sub-font", "Inter Semi Bold");
    set("sub-bold", "no");
    set("sub-align-x", "center");
    set("sub-align-y", "bottom");
    set("sub-scale-by-window", "yes");
    if (mpv_initialize(h) < 0) {
        mpv_terminate_destroy(h);
        return;
    }
    m_core = std::make_shared<MpvCore>(h);
    applySubtitleStyle();

    mpv_observe_property(h, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kVideoParams, "video-params", MPV_FORMAT_NODE);
    mpv_observe_property(h, kSeekable, "seekable", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kHwdecCurrent, "hwdec-current", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(h, &MpvEngine::wakeup, this);
}

MpvEngine::~MpvEngine()
{
    dispose();
}

bool MpvEngine::isAcceptedUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (url.isLocalFile()) {
        const QString host = url.host();
        return (host.isEmpty() || host == QLatin1String("localhost")) && !url.toLocalFile().isEmpty();
    }
    return false;
}

// Called on mpv's threads: only schedule a drain on the engine's own thread.
void MpvEngine::wakeup(void *self)
{
    auto *engine = static_cast<MpvEngine *>(self);
    if (!engine->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(engine, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

void MpvEngine::drainEvents()
{
    m_drainQueued = false;
    QPointer<MpvEngine> self(this);
    while (self && m_core) {
        mpv_event *event = mpv_wait_event(m_core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        // A listener may dispose or delete the engine: handlers read the event before they emit.
        handleEvent(*event);
    }
}

void MpvEngine::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handleProperty(event);
        return;
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata == m_openingReply && m_opening) {
            m_openingReply = 0;
            if (event.error < 0) {
                finish(std::exchange(m_opening, {}), QString::fromUtf8(mpv_error_string(event.error)));
                return;
            }
            const auto *reply = static_cast<const mpv_event_command *>(event.data);
            m_openingEntry = int64Value(mapValue(reply->result, "playlist_entry_id")).value_or(-1);
            if (m_fileLoaded && m_currentEntry == m_openingEntry)
                finish(std::exchange(m_opening, {}), std::nullopt);
            return;
        }
        finishReply(event);
        return;
    case MPV_EVENT_SET_PROPERTY_REPLY:
        finishReply(event);
        return;
    case MPV_EVENT_START_FILE:
        m_currentEntry = static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id;
        m_fileLoaded = false;
        return;
    case MPV_EVENT_FILE_LOADED: {
        m_fileLoaded = true;
        // The demuxer knows by now whether it can seek; the observed flag may report later. A live playlist (HLS
        // without its end) cannot, and its duration only counts what has been fetched so far, growing as it plays.
        int seekable = 1;
        if (m_core)
            mpv_get_property(m_core->handle(), "seekable", MPV_FORMAT_FLAG, &seekable);
        setLive(!seekable);
        if (m_opening && m_openingEntry >= 0 && m_currentEntry == m_openingEntry)
            finish(std::exchange(m_opening, {}), std::nullopt);
        setPlaying(!m_paused);
        return;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const qint64 entry = end->playlist_entry_id;
        const bool failed = end->reason == MPV_END_FILE_REASON_ERROR;
        const QString text = QString::fromUtf8(mpv_error_string(failed ? end->error : MPV_ERROR_LOADING_FAILED));
        if (entry == m_currentEntry) {
            m_fileLoaded = false;
            setPlaying(false);
        }
        if (m_opening && entry == m_openingEntry) {
            // Whatever ended the entry before it loaded (an error, a stop, an empty file), the open failed.
            finish(std::exchange(m_opening, {}), text);
            return;
        }
        if (failed && entry == m_currentEntry)
            emit errorOccurred(text);
        return;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        // Playback restarts after every seek, ours or mpv's own (a track switched in place): only one that was
        // asked for is reported, from where it landed.
        if (!std::exchange(m_seekRequested, false) || !m_core)
            return;
        double seconds = 0;
        if (mpv_get_property(m_core->handle(), "time-pos", MPV_FORMAT_DOUBLE, &seconds) >= 0)
            m_positionUs = toMicroseconds(seconds);
        emit seeked(m_positionUs);
        return;
    }
    case MPV_EVENT_SHUTDOWN:
        dispose();
        return;
    default:
        return;
    }
}

void MpvEngine::finishReply(const mpv_event &event)
{
    const PendingPtr pending = m_replies.take(event.reply_userdata);
    if (event.error < 0)
        finish(pending, QString::fromUtf8(mpv_error_string(event.error)));
    else
        finish(pending, std::nullopt);
}

void MpvEngine::handleProperty(const mpv_event &event)
{
    const auto *prop = static_cast<const mpv_event_property *>(event.data);
    const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
    switch (event.reply_userdata) {
    case kTimePos:
        if (has) {
            m_positionUs = toMicroseconds(*static_cast<double *>(prop->data));
            emit positionChanged(m_positionUs);
        }
        return;
    case kDuration:
        if (has)
            emit durationChanged(toMicroseconds(*static_cast<double *>(prop->data)));
        return;
    case kHwdecCurrent: {
        // Unavailable while no video decodes (between files, or while the track restarts): the last one stands.
        if (prop->format != MPV_FORMAT_STRING || !prop->data)
            return;
        const QString current = QString::fromUtf8(*static_cast<char **>(prop->data));
        if (current.isEmpty() || current == m_videoDecoder)
            return;
        m_videoDecoder = current;
        emit videoDecoderChanged(current);
        return;
    }
    case kSeekable:
        if (has && m_fileLoaded)
            setLive(!*static_cast<int *>(prop->data));
        return;
    case kCacheTime:
        if (has)
            emit bufferChanged(toMicroseconds(*static_cast<double *>(prop->data)));
        return;
    case kPause:
        if (has) {
            m_paused = *static_cast<int *>(prop->data);
            setPlaying(m_fileLoaded && !m_paused);
        }
        return;
    case kPausedForCache:
        if (has)
            emit bufferingChanged(*static_cast<int *>(prop->data) != 0);
        return;
    case kEofReached: {
        const bool completed = has && *static_cast<int *>(prop->data);
        if (completed != m_completed) {
            m_completed = completed;
            emit completedChanged(completed);
        }
        return;
    }
    case kVideoParams: {
        const mpv_node *node = has ? static_cast<const mpv_node *>(prop->data) : nullptr;
        const auto w = node ? int64Value(mapValue(*node, "w")) : std::nullopt;
        const auto h = node ? int64Value(mapValue(*node, "h")) : std::nullopt;
        if (w && h && *w > 0) {
            m_videoWidth = int(*w);
            emit videoParamsChanged(int(*w), int(*h));
        } else {
            m_videoWidth.reset();
        }
        return;
    }
    default:
        return;
    }
}

void MpvEngine::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

void MpvEngine::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    emit liveChanged(live);
}

void MpvEngine::resetFileState()
{
    m_positionUs = 0;
    m_seekRequested = false;
    m_videoWidth.reset();
    m_completed = false;
    m_fileLoaded = false;
}

MpvEngine::PendingPtr MpvEngine::sendCommand(const QStringList &args, quint64 *replyId)
{
    auto pending = std::make_shared<Pending>();
    if (!m_core) {
        finish(pending, QStringLiteral("the engine is disposed"));
        return pending;
    }
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(args.size()));
    for (const QString &arg : args)
        bytes.push_back(arg.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    const quint64 id = m_nextReplyId++ + kFirstReplyId;
    const int rc = mpv_command_async(m_core->handle(), id, argv.data());
    if (rc < 0) {
        finish(pending, QString::fromUtf8(mpv_error_string(rc)));
    } else {
        m_replies.insert(id, pending);
        if (replyId)
            *replyId = id;
    }
    return pending;
}

MpvEngine::PendingPtr MpvEngine::sendProperty(const char *name, const QVariant &value)
{
    auto pending = std::make_shared<Pending>();
    if (!m_core) {
        finish(pending, QStringLiteral("the engine is disposed"));
        return pending;
    }
    const quint64 id = m_nextReplyId++ + kFirstReplyId;
    int rc = 0;
    switch (value.typeId()) {
    case QMetaType::Bool: {
        int flag = value.toBool() ? 1 : 0;
        rc = mpv_set_property_async(m_core->handle(), id, name, MPV_FORMAT_FLAG, &flag);
        break;
    }
    case QMetaType::Int:
    case QMetaType::LongLong: {
        int64_t v = value.toLongLong();
        rc = mpv_set_property_async(m_core->handle(), id, name, MPV_FORMAT_INT64, &v);
        break;
    }
    case QMetaType::Double: {
        double v = value.toDouble();
        rc = mpv_set_property_async(m_core->handle(), id, name, MPV_FORMAT_DOUBLE, &v);
        break;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        const char *v = text.constData();
        rc = mpv_set_property_async(m_core->handle(), id, name, MPV_FORMAT_STRING, &v);
        break;
    }
    }
    if (rc < 0)
        finish(pending, QString::fromUtf8(mpv_error_string(rc)));
    else
        m_replies.insert(id, pending);
    return pending;
}

// Neither coroutine touches the engine after its wait: the engine may be gone by then.
QCoro::Task<> MpvEngine::command(QStringList args)
{
    const PendingPtr pending = sendCommand(args);
    const std::optional<QString> error = co_await Awaiter{pending.get()};
    raiseIfFailed(error);
}

QCoro::Task<> MpvEngine::setProperty(QByteArray name, QVariant value)
{
    const PendingPtr pending = sendProperty(name.constData(), value);
    const std::optional<QString> error = co_await Awaiter{pending.get()};
    raiseIfFailed(error);
}

QCoro::Task<> MpvEngine::waitForRenderContext()
{
    PendingPtr wait = m_renderWait;
    if (!wait) {
        wait = m_renderWait = std::make_shared<Pending>();
        // A surface that never renders (hidden, or its window never shown) must not hold the open up for good;
        // video then starts when the surface does.
        QTimer::singleShot(kRenderWaitMs, this, [this, wait] {
            if (m_renderWait == wait)
                m_renderWait.reset();
            finish(wait, std::nullopt);
        });
    }
    const std::optional<QString> error = co_await Awaiter{wait.get()};
    raiseIfFailed(error);
}

QCoro::Task<> MpvEngine::open(QUrl media)
{
    if (!isAcceptedUrl(media))
        throw MediaEngineError("only http, https and local file sources can be opened");
    if (!m_core)
        throw MediaEngineError("the engine is disposed");
    QPointer<MpvEngine> self(this);
    if (m_output == Output::Surface && m_surfaces > 0 && !m_renderReady) {
        co_await waitForRenderContext();
        if (!self || !m_core)
            throw MediaEngineError("the engine is disposed");
    }

    // A newer open supersedes one still loading.
    finish(std::exchange(m_opening, {}), QStringLiteral("superseded by another source"));
    resetFileState();
    sendProperty("vid", QStringLiteral("auto"));
    // Set for each stream, before it loads: the proxy may depend on the address, and the settings may change.
    sendProperty("http-proxy", streamProxy(media));

    auto pending = std::make_shared<Pending>();
    m_opening = pending;
    m_openingEntry = -1;
    quint64 id = 0;
    const PendingPtr load = sendCommand(loadfileArgs(media), &id);
    if (load->done) {
        m_opening.reset();
        finish(pending, load->error.value_or(QStringLiteral("loadfile failed")));
    } else {
        // The loadfile reply carries the playlist entry whose start and end decide this open.
        m_replies.remove(id);
        m_openingReply = id;
    }
    const std::optional<QString> error = co_await Awaiter{pending.get()};
    raiseIfFailed(error);
}

QCoro::Task<> MpvEngine::play()
{
    return setProperty("pause", false);
}

QCoro::Task<> MpvEngine::pause()
{
    return setProperty("pause", true);
}

QCoro::Task<> MpvEngine::playOrPause()
{
    return command({QStringLiteral("cycle"), QStringLiteral("pause")});
}

QCoro::Task<> MpvEngine::seek(qint64 positionUs)
{
    const double seconds = double(std::max<qint64>(0, positionUs)) / 1e6;
    if (m_core)
        m_seekRequested = true;
    return command({QStringLiteral("seek"), QString::number(seconds, 'f', 6), QStringLiteral("absolute+exact")});
}

QCoro::Task<> MpvEngine::setRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0)
        throw MediaEngineError("invalid playback rate");
    co_await setProperty("speed", rate);
}

QCoro::Task<> MpvEngine::setVolume(double percent)
{
    if (std::isnan(percent))
        throw MediaEngineError("invalid volume");
    co_await setProperty("volume", std::clamp(percent, 0.0, 100.0));
}

QCoro::Task<> MpvEngine::setSubtitleNone()
{
    return setProperty("sid", QStringLiteral("no"));
}

QCoro::Task<> MpvEngine::setSubtitleUri(QString uri, QString title, QString language)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!isAcceptedUrl(url))
        throw MediaEngineError("only http, https and local file subtitles can be loaded");
    co_await command(subAddArgs(url, title, language));
}

void MpvEngine::setHardwareDecoding(bool automatic)
{
    // Queued ahead of any loadfile sent after it: the file's decoder is chosen with it.
    sendProperty("hwdec", automatic ? QStringLiteral("auto-safe") : QStringLiteral("no"));
}

void MpvEngine::setSubtitleBottomMargin(int px)
{
    m_subtitleMarginPx = std::max(0, px);
    applySubtitleStyle();
}

void MpvEngine::setSurfaceHeight(int px)
{
    if (px == m_surfaceHeight)
        return;
    m_surfaceHeight = px;
    applySubtitleStyle();
}

void MpvEngine::applySubtitleStyle()
{
    if (!m_core)
        return;
    const double scale = kMpvReferenceHeight / (m_surfaceHeight > 0 ? m_surfaceHeight : kMpvReferenceHeight);
    sendProperty("sub-font-size", kSubtitleSizePx * kInterLineHeightPerEm * scale);
    sendProperty("sub-margin-y", qlonglong(std::clamp(std::lround(m_subtitleMarginPx * scale), 0L, 600L)));
}

void MpvEngine::attachSurface()
{
    ++m_surfaces;
}

void MpvEngine::detachSurface()
{
    m_surfaces = std::max(0, m_surfaces - 1);
}

void MpvEngine::renderContextReady(const MpvCore *core)
{
    if (!m_core || core != m_core.get())
        return;
    m_renderReady = true;
    finish(std::exchange(m_renderWait, {}), std::nullopt);
    // Frames move from the null output to the surface.
    sendProperty("vo", QStringLiteral("libmpv"));
    if (m_fileLoaded)
        restartVideoTrack();
}

void MpvEngine::renderContextReleased(const MpvCore *core)
{
    if (!m_core || core != m_core.get())
        return;
    m_renderReady = false;
    // Playback goes on without a picture until a surface renders again.
    sendProperty("vo", QStringLiteral("null"));
    if (m_fileLoaded)
        restartVideoTrack();
}

// mpv creates its video output when the video track starts: restart the track so that frames move to the output
// named by "vo" now (the surface, or nowhere).
void MpvEngine::restartVideoTrack()
{
    const QVariant current = mpvProperty(QStringLiteral("vid"));
    qlonglong id = current.typeId() == QMetaType::LongLong ? current.toLongLong() : -1;
    if (id < 0) {
        for (const QVariant &t : mpvProperty(QStringLiteral("track-list")).toList()) {
            const QVariantMap track = t.toMap();
            if (track.value(QStringLiteral("type")).toString() == QLatin1String("video")) {
                id = track.value(QStringLiteral("id")).toLongLong();
                break;
            }
        }
    }
    if (id < 0)
        return;
    sendProperty("vid", QStringLiteral("no"));
    sendProperty("vid", id);
}

QVariant MpvEngine::mpvProperty(const QString &name) const
{
    if (!m_core)
        return {};
    mpv_node node;
    if (mpv_get_property(m_core->handle(), name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0)
        return {};
    QVariant value = toVariant(node);
    mpv_free_node_contents(&node);
    return value;
}

void MpvEngine::failAllPending(const QString &reason)
{
    const auto replies = std::exchange(m_replies, {});
    for (const PendingPtr &p : replies)
        finish(p, reason);
    finish(std::exchange(m_opening, {}), reason);
    finish(std::exchange(m_renderWait, {}), reason);
}

void MpvEngine::dispose()
{
    if (!m_core)
        return;
    mpv_handle *h = m_core->handle();
    // After this returns mpv calls nothing of ours; a drain already queued finds no handle and does nothing.
    mpv_set_wakeup_callback(h, nullptr, nullptr);
    const char *stop[] = {"stop", nullptr};
    mpv_command_async(h, 0, stop);
    std::shared_ptr<MpvCore> core = std::exchange(m_core, {});
    failAllPending(QStringLiteral("the engine is disposed"));
    m_playing = false;
    m_renderReady = false;
    // A surface holding the handle frees its render context first; the last owner destroys the handle.
    emit coreReleased();
}

} // namespace lu
