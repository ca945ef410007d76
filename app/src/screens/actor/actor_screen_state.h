// One person's page: what the cast tile handed over at once, then the loaded photo, biography and titles.
#pragma once

#include "models/actor.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class ActorScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY changed)
    Q_PROPERTY(QString bio READ bio NOTIFY changed)
    Q_PROPERTY(QVariantList titles READ titles NOTIFY changed)

public:
    explicit ActorScreenState(QObject *parent = nullptr);

    Q_INVOKABLE void open(qint64 id, const QString &name, const QString &photoUrl);
    Q_INVOKABLE void retry() { load(); }

    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    // The loaded name unless it is empty, else the one handed over; the same for the photo.
    QString name() const;
    QString photoUrl() const;
    // Empty when there is none or only white space.
    QString bio() const;
    QVariantList titles() const;

signals:
    void changed();

private:
    QCoro::Task<> load();

    qint64 m_id = 0;
    QString m_givenName;
    QString m_givenPhoto;
    std::optional<ActorDetail> m_detail;
    bool m_loading = true;
    bool m_loadFailed = false;
    int m_generation = 0;
};

} // namespace lu
