// Network images downloaded once and kept on disk; Qt Quick decodes the files off the UI thread at the size shown.
#pragma once

#include "core/holders.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lu {

// One download that several waiters share.
class ImageDownload : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::optional<QString> result;
signals:
    void finished();
};

class ImageCache : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Changes when the caches are cleared; images on screen reload because their source changes with it.
    Q_PROPERTY(int generation READ generation NOTIFY cleared)

public:
    static constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;
    // The transfer timeout restarts with every byte; this bounds a whole download, so a host that drips bytes
    // cannot keep a poster (and everyone waiting on the same address) loading for ever.
    static constexpr std::chrono::milliseconds kDownloadDeadline{60000};
    // What the kept images may take on disk; past it the least recently used go first.
    static constexpr qint64 kMaxCacheBytes = 300 * 1024 * 1024;

    static ImageCache &instance();
    static ImageCache *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<ImageCache>(); }
    // folder: where downloaded images live (tests); default the user's cache folder + "/images".
    // No default constructor: QML must reach the shared instance through create().
    // Kept images over maxBytes are trimmed at once, and again whenever a download takes the cache past it.
    explicit ImageCache(std::optional<QString> folder, QObject *parent = nullptr, qint64 maxBytes = kMaxCacheBytes);

    // The local file of an image URL, downloading it first when needed; none when it cannot be had.
    // Only http and https are fetched; concurrent requests for one URL share one download.
    QCoro::Task<std::optional<QString>> fetch(QString url);
    // The file an URL is kept in, whether or not it exists yet.
    QString pathFor(const QString &url) const;
    // Forgets the kept file of an URL; false when it is there and cannot be removed.
    bool evict(const QString &url);

    // Empties the disk cache and makes every image on screen load again.
    QCoro::Task<> clear();
    int generation() const { return m_generation; }

    // Tests shorten it.
    void setDownloadDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

signals:
    void cleared();

private:
    QCoro::Task<std::optional<QString>> download(QString url, QString path);
    QString folder() const;
    // Removes the least recently used files until the cache is back under its limit, with room to spare; never
    // keep, the image just handed out.
    void trim(const QString &keep = {});

    std::optional<QString> m_folder;
    qint64 m_maxBytes;
    qint64 m_usedBytes = 0;   // what the last trim counted plus what was written since
    int m_generation = 0;
    std::chrono::milliseconds m_deadline = kDownloadDeadline;
    QHash<QString, std::shared_ptr<ImageDownload>> m_pending;
};

// One image on screen: the QML side of PosterImage binds its file and state to this.
class ImageRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY statusChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY statusChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY statusChanged)
    Q_PROPERTY(bool failed READ isFailed NOTIFY statusChanged)

public:
    enum class Status { loading, ready, failed };
    Q_ENUM(Status)

    explicit ImageRequest(QObject *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    Status status() const { return m_status; }
    bool isLoading() const { return m_status == Status::loading; }
    bool isReady() const { return m_status == Status::ready; }
    bool isFailed() const { return m_status == Status::failed; }
    // file:// URL of the downloaded image, tagged with the cache generation so a clear reloads it.
    QUrl source() const { return m_source; }

    // The decoder could not read the file: it is fetched again once, then shown as failed.
    Q_INVOKABLE void decodeFailed();

signals:
    void urlChanged();
    void statusChanged();

private:
    QCoro::Task<> load();
    void setStatus(Status status, const QUrl &source = {});

    QString m_url;
    Status m_status = Status::failed;
    QUrl m_source;
    int m_request = 0;
    bool m_refetched = false;   // this URL's kept file already failed to decode once
};

} // namespace lu
