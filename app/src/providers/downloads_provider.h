// The downloads: the folder of media files under the user's documents, the index of finished ones, and the
// transfers running now with their progress.
#pragma once

#include "core/download_client.h"
#include "core/holders.h"
#include "models/download_item.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lu {

class DownloadsProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Moves on with every notification, so bindings over itemForKey() re-evaluate.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // The keys of `items`, newest first; changes only when an entry comes or goes, so a list keeps its rows
    // while progress moves.
    Q_PROPERTY(QStringList keys READ keys NOTIFY keysChanged)

public:
    static constexpr qint64 kMaxIndexBytes = 16 * 1024 * 1024;
    static constexpr unsigned kMaxIndexDepth = 64;
    // Progress reaches listeners at most this often per transfer; the end of a transfer always does.
    static constexpr int kProgressIntervalMs = 250;
    // A partial file left this long by a failed download is removed at start-up: after that, a person who still
    // wants the title starts it again rather than resumes it.
    static constexpr int kStalePartDays = 7;

    explicit DownloadsProvider(QObject *parent);
    static DownloadsProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<DownloadsProvider>(); }
    ~DownloadsProvider() override;

    // Stands in for the documents folder (tests); the downloads folder is "downloads" inside it.
    void setDocumentsFolder(std::optional<QString> folder) { m_documents = std::move(folder); }
    // The same for holders made later (tests whose holders the root creates).
    static void setDefaultDocumentsFolder(std::optional<QString> folder);
    DownloadClient &client() { return m_client; }

    // Idempotent; failures leave it uninitialised for the next download to try again.
    QCoro::Task<> init();
    QList<DownloadItem> items() const;
    std::optional<DownloadItem> itemFor(const QString &key) const;
    // Runs one transfer to its end; does nothing for a key that is finished or running.
    QCoro::Task<> download(QString key, QString url, QString title, std::optional<QString> posterUrl);
    // Removes the file and the entry; a running transfer is cancelled first.
    QCoro::Task<> deleteDownload(QString key);
    // Stops a running transfer: its entry ends failed, its bytes are dropped.
    void cancel(const QString &key);

    bool initialized() const { return m_initialized; }
    std::optional<QString> folder() const { return m_dir; }
    QString indexFile() const;
    // The media file name of a key: always one plain name directly inside the downloads folder.
    static QString fileNameFor(const QString &key);

    int revision() const { return m_revision; }
    QStringList keys() const;

    Q_INVOKABLE QVariant itemForKey(const QString &key) const;
    Q_INVOKABLE void start(const QString &key, const QString &url, const QString &title, const QVariant &posterUrl);
    Q_INVOKABLE void remove(const QString &key) { deleteDownload(key); }
    Q_INVOKABLE void stop(const QString &key) { cancel(key); }
    // Opens the downloads folder in the file manager.
    Q_INVOKABLE bool showFolder() const;

signals:
    void changed();
    void keysChanged();

private:
    struct Entry
    {
        DownloadItem item;
        quint64 run = 0;          // which transfer owns the entry; 0 when none ever ran
        QElapsedTimer lastNotify; // of that transfer's progress
    };

    QString pathFor(const QString &key) const;
    void loadIndex();
    void removeLeftoverParts();
    void saveIndex();
    void notify();
    void put(const QString &key, Entry entry);
    QCoro::Task<> runInit();

    DownloadClient m_client;
    QStringList m_order;                  // keys in insertion order
    QHash<QString, Entry> m_entries;
    QHash<QString, std::shared_ptr<CancelHandle>> m_cancelTokens;
    std::optional<QString> m_documents;
    std::optional<QString> m_dir;
    bool m_initialized = false;
    quint64 m_runs = 0;
    int m_revision = 0;
};

} // namespace lu
