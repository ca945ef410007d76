// One entry of the signed-in user's notification list.
#pragma once

#include "models/json_reader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lu {

class AppNotification
{
    Q_GADGET
    QML_VALUE_TYPE(appNotification)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(QVariant targetType READ targetTypeVariant CONSTANT)
    Q_PROPERTY(QVariant targetSlug READ targetSlugVariant CONSTANT)
    Q_PROPERTY(bool read READ read CONSTANT)
    Q_PROPERTY(bool hasTarget READ hasTarget CONSTANT)

public:
    AppNotification() = default;
    static AppNotification fromJson(const json::object &object, const JsonPath &path = {});

    qint64 id() const { return m_id; }
    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }
    const std::optional<QString> &targetType() const { return m_targetType; }
    const std::optional<QString> &targetSlug() const { return m_targetSlug; }
    const std::optional<QDateTime> &createdAt() const { return m_createdAt; }
    bool read() const { return m_read; }

    bool hasTarget() const { return m_targetType && m_targetSlug && !m_targetSlug->isEmpty(); }
    // Only "series" means a series; any other type is opened as a movie.
    bool targetIsSeries() const { return m_targetType == QStringLiteral("series"); }
    AppNotification markedRead() const;

    bool operator==(const AppNotification &) const = default;

private:
    QVariant targetTypeVariant() const { return optionalVariant(m_targetType); }
    QVariant targetSlugVariant() const { return optionalVariant(m_targetSlug); }

    qint64 m_id = 0;
    QString m_title;
    QString m_body;
    std::optional<QString> m_targetType;
    std::optional<QString> m_targetSlug;
    std::optional<QDateTime> m_createdAt;
    bool m_read = false;
};

struct NotificationsResult
{
    QList<AppNotification> items;
    qint64 unread = 0;

    // "data": entries that are not objects are skipped, any object that cannot be read fails the whole answer;
    // "unread": the service's count with any fraction dropped.
    static NotificationsResult fromJson(const json::object &answer);
};

} // namespace lu
