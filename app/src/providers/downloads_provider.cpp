#include "downloads_provider.h"

#include "core/desktop_notifications.h"
#include "core/localization.h"
#include "core/log.h"
#include "core/network.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace lu {

namespace {

// Longest media file name kept as it is, in UTF-8 bytes; file systems stop at 255.
constexpr qsizetype kMaxNameBytes = 160;

bool replacedInName(QChar c)
{
    // The separators of every platform, the characters Windows refuses in names, and control characters.
    static const QString refused = QStringLiteral(":/\\<>\"|?*");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c);
}

std::optional<QString> &defaultDocuments()
{
    static std::optional<QString> folder;
    return folder;
}

} // namespace

DownloadsProvider::DownloadsProvider(QObject *parent) : QObject(parent), m_documents(defaultDocuments()) {}

void DownloadsProvider::setDefaultDocumentsFolder(std::optional<QString> folder)
{
    defaultDocuments() = std::move(folder);
}

DownloadsProvider::~DownloadsProvider()
{
    // Transfers end with the holder; their coroutines find it gone and touch nothing.
    for (const std::shared_ptr<CancelHandle> &handle : std::as_const(m_cancelTokens))
        handle->cancel();
}

QString DownloadsProvider::fileNameFor(const QString &key)
{
    QString name;
    name.reserve(key.size());
    for (QChar c : key)
        name.append(replacedInName(c) ? QChar(u'_') : c);
    if (name.toUtf8().size() > kMaxNameBytes) {
        // Cut whole characters, and keep two long keys apart by a digest of the whole key.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
        QString cut;
        for (qsizetype i = 0; i < name.size();) {
            const qsizetype step = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
            const QString next = name.mid(i, step);
            if ((cut + next).toUtf8().size() > kMaxNameBytes - 17)
                break;
            cut += next;
            i += step;
        }
        name = cut + u'_' + digest;
    }
    return name + QStringLiteral(".mp4");
}

QString DownloadsProvider::pathFor(const QString &key) const
{
    return m_dir ? *m_dir + u'/' + fileNameFor(key) : QString();
}

QString DownloadsProvider::indexFile() const
{
    return m_dir ? *m_dir + QStringLiteral("/index.json") : QString();
}

void DownloadsProvider::notify()
{
    ++m_revision;
    emit changed();
}

QStringList DownloadsProvider::keys() const
{
    QStringList newestFirst;
    newestFirst.reserve(m_order.size());
    for (auto it = m_order.crbegin(); it != m_order.crend(); ++it)
        newestFirst << *it;
    return newestFirst;
}

QList<DownloadItem> DownloadsProvider::items() const
{
    QList<DownloadItem> list;
    list.reserve(m_order.size());
    for (auto it = m_order.crbegin(); it != m_order.crend(); ++it)
        list << m_entries.value(*it).item;
    return list;
}

std::optional<DownloadItem> DownloadsProvider::itemFor(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return std::nullopt;
    return it->item;
}

QVariant DownloadsProvider::itemForKey(const QString &key) const
{
    const std::optional<DownloadItem> item = itemFor(key);
    return item ? QVariant::fromValue(*item) : QVariant();
}

void DownloadsProvider::put(const QString &key, Entry entry)
{
    // A replaced entry keeps its place in the order.
    const bool added = !m_entries.contains(key);
    m_entries.insert(key, std::move(entry));
    if (added) {
        m_order.append(key);
        emit keysChanged();
    }
}

QCoro::Task<> DownloadsProvider::init()
{
    if (m_initialized)
        co_return;
    co_await runInit();
}

QCoro::Task<> DownloadsProvider::runInit()
{
    const QString documents = m_documents ? *m_documents
                                          : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        co_return;
    const QString dir = documents + QStringLiteral("/downloads");
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
        co_return;
    m_dir = dir;
    loadIndex();
    removeLeftoverParts();
    m_initialized = true;
    notify();
}

void DownloadsProvider::loadIndex()
{
    const QString path = indexFile();
    // Only a regular file of a sane size: a folder, a pipe or a huge file under that name reads as no index.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxIndexBytes)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(kMaxIndexBytes + 1);
    if (bytes.size() > kMaxIndexBytes)
        return;
    try {
        boost::json::parse_options options;
        options.max_depth = kMaxIndexDepth;
        boost::system::error_code ec;
        const boost::json::value doc =
            boost::json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), ec, {}, options);
        const boost::json::array *array = ec ? nullptr : doc.if_array();
        if (!array)
            return;
        bool added = false;
        for (const boost::json::value &element : *array) {
            const boost::json::object *object = element.if_object();
            if (!object)
                continue;
            DownloadItem item = DownloadItem::fromJson(*object);
            // The file is the key's own, whatever path the index names: an index is never a way to reach a
            // file outside the folder.
            item.setLocalPath(pathFor(item.key()));
            if (!QFileInfo(item.localPath()).isFile())
                continue;
            added = added || !m_entries.contains(item.key());
            const QString key = item.key();
            if (!m_entries.contains(key))
                m_order.append(key);
            m_entries.insert(key, Entry{std::move(item)});
        }
        if (added)
            emit keysChanged();
    } catch (const std::exception &) {
        // An element that does not read (or memory running out) ends the reading; what was read stays.
        emit keysChanged();
    }
}

void DownloadsProvider::removeLeftoverParts()
{
    // Kept: the young partial files of downloads that did not finish, which starting the title again resumes.
    // Removed: those of finished downloads, those left too long, and links (never a partial file of ours).
    QSet<QString> finished;
    for (const Entry &entry : std::as_const(m_entries))
        finished.insert(fileNameFor(entry.item.key()) + QStringLiteral(".part"));
    const QDateTime stale = QDateTime::currentDateTimeUtc().addDays(-kStalePartDays);
    // Matched by suffix, not by a name filter: the filter's pattern engine is more than this needs.
    const QFileInfoList files = QDir(*m_dir).entryInfoList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QFileInfo &part : files) {
        if (!part.fileName().endsWith(QLatin1String(".part")))
            continue;
        if (part.isSymLink() || finished.contains(part.fileName()) || part.lastModified().toUTC() < stale)
            QFile::remove(part.filePath());
    }
}

void DownloadsProvider::saveIndex()
{
    const QString path = indexFile();
    if (path.isEmpty())
        return;
    try {
        boost::json::array array;
        for (const QString &key : std::as_const(m_order)) {
            const DownloadItem &item = m_entries.value(key).item;
            if (item.status() == DownloadStatus::completed)
                array.emplace_back(item.toJson());
        }
        const std::string text = boost::json::serialize(array);
        // Written whole: a crash mid-write leaves the old index or the new one.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            file.cancelWriting();
            return;
        }
        if (!file.commit())
            qCWarning(lcStore) << "the downloads index could not be stored";
    } catch (const std::exception &) {
        // Out of memory while encoding: the file keeps its previous list.
    }
}

QCoro::Task<> DownloadsProvider::download(QString key, QString url, QString title, std::optional<QString> posterUrl)
{
    QPointer<DownloadsProvider> self(this);
    co_await init();
    if (!self || !m_dir)
        co_return;
    if (const auto it = m_entries.constFind(key);
        it != m_entries.cend() && it->item.status() == DownloadStatus::completed)
        co_return;
    // A second press while the transfer runs starts nothing.
    if (m_cancelTokens.contains(key))
        co_return;

    const quint64 run = ++m_runs;
    const QString path = pathFor(key);
    Entry entry{DownloadItem(key, title, posterUrl, path, 0.0, DownloadStatus::downloading), run};
    entry.lastNotify.start();
    put(key, std::move(entry));
    notify();

    auto handle = std::make_shared<CancelHandle>();
    m_cancelTokens.insert(key, handle);
    const QString shownTitle = title;
    auto progress = [this, self, key, run](qint64 received, qint64 total) {
        if (!self || total <= 0)
            return;
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->run != run)
            return;
        it->item.setProgress(double(received) / double(total));
        // What a person can follow; the transfer's end reports the rest.
        if (it->lastNotify.elapsed() < kProgressIntervalMs)
            return;
        it->lastNotify.restart();
        notify();
    };
    const TransferResult result = co_await m_client.fetch(url, path, handle, progress);
    if (!self)
        co_return;
    if (m_cancelTokens.value(key) == handle)
        m_cancelTokens.remove(key);

    auto it = m_entries.find(key);
    // Deleted meanwhile (and perhaps started again): this transfer no longer owns anything.
    if (it == m_entries.end() || it->run != run) {
        if (result.kind == TransferResult::Kind::done && it == m_entries.end())
            QFile::remove(path);
        co_return;
    }
    if (result.kind == TransferResult::Kind::done) {
        it->item.setStatus(DownloadStatus::completed);
        it->item.setProgress(1.0);
        saveIndex();
        DesktopNotifications::show(shownTitle, Localization::translate(QStringLiteral("downloads.downloaded")));
    } else {
        it->item.setStatus(DownloadStatus::failed);
        if (QFileInfo::exists(path))
            QFile::remove(path);
        if (result.kind == TransferResult::Kind::cancelled)
            QFile::remove(DownloadClient::partialPath(path));
        else
            DesktopNotifications::show(shownTitle, Localization::translate(QStringLiteral("downloads.failed")));
        qCDebug(lcStore) << "download failed:" << int(result.kind) << result.status;
    }
    notify();
}

QCoro::Task<> DownloadsProvider::deleteDownload(QString key)
{
    // The transfer stops, so its end cannot bring the entry back.
    if (const std::shared_ptr<CancelHandle> handle = m_cancelTokens.take(key))
        handle->cancel();
    if (const auto it = m_entries.constFind(key); it != m_entries.cend()) {
        const QString path = pathFor(key);
        if (!path.isEmpty()) {
            if (QFileInfo::exists(path))
                QFile::remove(path);
            QFile::remove(DownloadClient::partialPath(path));
        }
        m_entries.erase(it);
        m_order.removeOne(key);
        emit keysChanged();
    }
    saveIndex();
    notify();
    co_return;
}

void DownloadsProvider::cancel(const QString &key)
{
    if (const std::shared_ptr<CancelHandle> handle = m_cancelTokens.value(key))
        handle->cancel();
}

void DownloadsProvider::start(const QString &key, const QString &url, const QString &title, const QVariant &posterUrl)
{
    std::optional<QString> poster;
    if (posterUrl.isValid() && !posterUrl.isNull() && !posterUrl.toString().isEmpty())
        poster = posterUrl.toString();
    download(key, url, title, poster);
}

bool DownloadsProvider::showFolder() const
{
    if (!m_dir)
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(*m_dir));
}

} // namespace lu
