// The watched marks on this device, kept apart for each account: one JSON array of keys per owner in the
// application-support folder, "watched.json" for the visitor (which is also where marks made before accounts
// were kept apart stay) and "watched-<digest of the account's address>.json" for an account.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class WatchedStore : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr unsigned kMaxJsonDepth = 64;

    static WatchedStore &instance();
    ~WatchedStore() override;

    // Stands in for the application-support folder (tests); none asks QStandardPaths again.
    void setFolder(std::optional<QString> folder);
    // Whose marks read() and write() mean from now on: an account's address, or empty for the visitor. A set
    // still waiting for the previous owner is written to that owner's file first.
    void setOwner(const QString &owner);
    const QString &owner() const { return m_owner; }
    // The file name of an owner's marks.
    static QString fileNameFor(const QString &owner);

    // Never fails: no folder, no file, or a file that does not read gives the empty set.
    QCoro::Task<QStringList> read();
    // Stores the whole set; completes once it, or a set asked for later, is on disk (or could not be written).
    // Writes run one at a time, and a set asked for while one runs replaces any set still waiting.
    QCoro::Task<> write(QStringList keys);
    // Completes when no write is waiting or running.
    QCoro::Task<> settled();

    // The keys of a file's bytes; empty for anything but a JSON array. Non-text elements are left out.
    static QStringList parse(QByteArrayView bytes);
    static QByteArray serialize(const QStringList &keys);

signals:
    void wrote();

private:
    explicit WatchedStore(QObject *parent = nullptr);
    std::optional<QString> ensureFile();
    void writeNow(const QStringList &keys);

    std::optional<QString> m_folder;
    QString m_owner;
    std::optional<QString> m_file;
    std::optional<QStringList> m_pending;
    bool m_writing = false;
    quint64 m_requested = 0;   // sets asked for so far
    quint64 m_done = 0;        // the newest of them that has been dealt with
};

} // namespace lu
