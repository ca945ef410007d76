#include "image_cache.h"

#include "app_cache.h"
#include "log.h"
#include "network.h"
#include "core/signal_wait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>


namespace lu {

ImageCache &ImageCache::instance()
{
    static ImageCache *cache = [] {
        auto *c = new ImageCache(std::nullopt, QCoreApplication::instance());
        AppCache::addClearer([c] { return c->clear(); });
        return c;
    }();
    return *cache;
}

ImageCache::ImageCache(std::optional<QString> folder, QObject *parent, qint64 maxBytes)
    : QObject(parent), m_folder(std::move(folder)), m_maxBytes(maxBytes)
{
    trim();
}

void ImageCache::trim(const QString &keep)
{
    QFileInfoList files = QDir(folder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    qint64 used = 0;
    for (const QFileInfo &f : std::as_const(files))
        used += f.size();
    if (used > m_maxBytes) {
        // Down to nine tenths, so a full cache is not counted again for every new image.
        const qint64 target = m_maxBytes - m_maxBytes / 10;
        // A kept file's modification time is its last use: fetch() renews it on every hit.
        std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
            return a.lastModified() < b.lastModified();
        });
        for (const QFileInfo &f : std::as_const(files)) {
            if (used <= target)
                break;
            if (f.absoluteFilePath() != keep && QFile::remove(f.absoluteFilePath()))
                used -= f.size();
        }
        qCDebug(lcImages) << "trimmed the image cache to" << used << "bytes";
    }
    m_usedBytes = used;
}

QString ImageCache::folder() const
{
    if (m_folder)
        return *m_folder;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

QString ImageCache::pathFor(const QString &url) const
{
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder() + QLatin1Char('/') + QString::fromLatin1(hash.left(40));
}

bool ImageCache::evict(const QString &url)
{
    const QString path = pathFor(url);
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!QFile::remove(path))
        return false;
    m_usedBytes -= info.size();
    return true;
}

QCoro::Task<std::optional<QString>> ImageCache::fetch(QString url)
{
    // Only web addresses: Qt would itself serve file:, qrc: and data: addresses, a file address even with a host.
    if (!webUrl(url)) {
        qCDebug(lcImages) << "refused a non-web image address";
        co_return std::nullopt;
    }

    const QString path = pathFor(url);
    if (QFileInfo(path).isFile()) {
        // Marks it as used: the cache trims by this time, and access times are often not kept (noatime).
        QFile kept(path);
        if (kept.open(QIODevice::ReadOnly))
            kept.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        co_return path;
    }

    if (auto it = m_pending.constFind(url); it != m_pending.cend()) {
        std::shared_ptr<ImageDownload> shared = *it;
        if (!shared->done)
            co_await signalled(shared.get(), &ImageDownload::finished);
        co_return shared->result;
    }

    auto pending = std::make_shared<ImageDownload>();
    m_pending.insert(url, pending);
    QPointer<ImageCache> self(this);
    std::optional<QString> result = co_await download(url, path);
    pending->result = result;
    pending->done = true;
    if (self) {
        m_pending.remove(url);
        if (result) {
            m_usedBytes += QFileInfo(*result).size();
            if (m_usedBytes > m_maxBytes)
                trim(*result);
        }
    }
    emit pending->finished();
    co_return result;
}

QCoro::Task<std::optional<QString>> ImageCache::download(QString url, QString path)
{
    // The address exactly as checked, not parsed a second time in another mode.
    const std::optional<QUrl> address = webUrl(url);
    if (!address)
        co_return std::nullopt;
    QNetworkRequest request(*address);
    // Images are plain public files: no service headers travel with them.
    request.setTransferTimeout(30000);
    const ReplyPtr reply(network().get(request));
    // The last bytes can arrive with the end of the answer, too late for the abort to stop anything: the flag
    // refuses them all the same.
    bool tooLarge = false;
    // Ends the connection with this frame; the reply itself lives on until the event loop deletes it.
    const QObject watch;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &watch,
                     [&tooLarge, r = reply.get()](qint64 got, qint64 total) {
                         if ((got > kMaxImageBytes || total > kMaxImageBytes) && !tooLarge) {
                             tooLarge = true;
                             abortSoon(r);
                         }
                     });
    QTimer::singleShot(m_deadline, &watch, [r = reply.get()] { abortSoon(r); });
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge || reply->bytesAvailable() > kMaxImageBytes) {
        qCDebug(lcImages) << "refused an image over" << kMaxImageBytes << "bytes";
        co_return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        qCDebug(lcImages) << "download failed:" << reply->error() << status;
        co_return std::nullopt;
    }
    const QByteArray bytes = reply->readAll();

    // Only something the decoder recognises is kept.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (QImageReader(&buffer).format().isEmpty())
        co_return std::nullopt;

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        co_return std::nullopt;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcImages) << "could not keep an image:" << file.errorString();
        co_return std::nullopt;
    }
    co_return path;
}

QCoro::Task<> ImageCache::clear()
{
    QDir(folder()).removeRecursively();
    m_usedBytes = 0;
    ++m_generation;
    emit cleared();
    co_return;
}

ImageRequest::ImageRequest(QObject *parent) : QObject(parent)
{
    connect(&ImageCache::instance(), &ImageCache::cleared, this, [this] {
        if (!m_url.isEmpty())
            load();
    });
}

void ImageRequest::setUrl(const QString &url)
{
    if (url == m_url && m_status != Status::failed)
        return;
    m_url = url;
    m_refetched = false;
    emit urlChanged();
    load();
}

void ImageRequest::decodeFailed()
{
    // A kept file can be damaged (a full disk, an earlier crash): drop it and download once more. A second
    // failure stands, so a server that serves a broken file is not asked again and again.
    if (m_status != Status::ready || m_refetched || !ImageCache::instance().evict(m_url)) {
        setStatus(Status::failed);
        return;
    }
    qCDebug(lcImages) << "a kept image did not decode; fetching it again";
    m_refetched = true;
    load();
}

void ImageRequest::setStatus(Status status, const QUrl &source)
{
    m_status = status;
    m_source = source;
    emit statusChanged();
}

QCoro::Task<> ImageRequest::load()
{
    const int request = ++m_request;
    if (m_url.isEmpty()) {
        setStatus(Status::failed);
        co_return;
    }
    setStatus(Status::loading);
    QPointer<ImageRequest> self(this);
    ImageCache &cache = ImageCache::instance();
    const std::optional<QString> path = co_await cache.fetch(m_url);
    // Gone, or pointed at another image meanwhile.
    if (!self || request != m_request)
        co_return;
    if (!path) {
        setStatus(Status::failed);
        co_return;
    }
    QUrl source = QUrl::fromLocalFile(*path);
    // A new address after a clear or a fresh download, so the view does not reuse what it decoded (or failed to).
    source.setFragment(QString::number(cache.generation()) + (m_refetched ? QStringLiteral(".1") : QString()));
    setStatus(Status::ready, source);
}

} // namespace lu
