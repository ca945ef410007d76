// One download as the list and the index keep it.
#pragma once

#include "models/json_reader.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lu {

enum class DownloadStatus { downloading, completed, failed };

QString downloadStatusName(DownloadStatus status);

class DownloadItem
{
    Q_GADGET
    QML_VALUE_TYPE(downloadItem)
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariant posterUrl READ posterUrlVariant CONSTANT)
    Q_PROPERTY(QString localPath READ localPath CONSTANT)
    Q_PROPERTY(double progress READ progress CONSTANT)
    // The status by its stored name: "downloading", "completed" or "failed".
    Q_PROPERTY(QString status READ statusName CONSTANT)

public:
    DownloadItem() = default;
    DownloadItem(QString key, QString title, std::optional<QString> posterUrl, QString localPath, double progress,
                 DownloadStatus status);

    // "key" must be a text; other keys follow the common reading rules, and a "status" that names none of the
    // three states reads as completed.
    static DownloadItem fromJson(const json::object &object, const JsonPath &path = {});
    json::object toJson() const;

    const QString &key() const { return m_key; }
    const QString &title() const { return m_title; }
    const std::optional<QString> &posterUrl() const { return m_posterUrl; }
    const QString &localPath() const { return m_localPath; }
    double progress() const { return m_progress; }
    DownloadStatus status() const { return m_status; }
    QString statusName() const { return downloadStatusName(m_status); }

    void setLocalPath(QString path) { m_localPath = std::move(path); }
    void setProgress(double progress) { m_progress = progress; }
    void setStatus(DownloadStatus status) { m_status = status; }

    bool operator==(const DownloadItem &) const = default;

private:
    QVariant posterUrlVariant() const { return optionalVariant(m_posterUrl); }

    QString m_key;
    QString m_title;
    std::optional<QString> m_posterUrl;
    QString m_localPath;
    double m_progress = 0.0;
    DownloadStatus m_status = DownloadStatus::completed;
};

} // namespace lu
