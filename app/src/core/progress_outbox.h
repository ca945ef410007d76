// Progress reports the service could not take because it was out of reach, kept until it answers again: the
// newest report of each title (each episode of a series), in order, as one small JSON array in the
// application-support folder ("progress-outbox.json"). Older reports are worthless once a newer one exists.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lu {

struct ProgressReport {
    qint64 position = 0;
    qint64 duration = 0;
    std::optional<qint64> episodeId;
    qint64 mediaId = 0;
    QString mediaType;

    // What the service keeps one position for.
    QString key() const;
    bool operator==(const ProgressReport &) const = default;
};

class ProgressOutbox
{
public:
    static constexpr qint64 kMaxFileBytes = 256 * 1024;
    // A long offline stretch over many titles: the oldest go first.
    static constexpr qsizetype kMaxReports = 500;

    static ProgressOutbox &instance();

    // Stands in for the application-support folder (tests).
    void setFolder(std::optional<QString> folder);

    // In the order they were kept, oldest first. Read from disk on first use.
    const QList<ProgressReport> &reports();
    // Replaces any kept report of the same title.
    void keep(const ProgressReport &report);
    // Forgets this exact report; a newer one of the same title kept meanwhile stays.
    void remove(const ProgressReport &report);
    void clear();

    static QList<ProgressReport> parse(QByteArrayView bytes);
    static QByteArray serialize(const QList<ProgressReport> &reports);

private:
    ProgressOutbox() = default;
    QString path() const;
    void load();
    void store();

    std::optional<QString> m_folder;
    std::optional<QList<ProgressReport>> m_reports;
};

} // namespace lu
