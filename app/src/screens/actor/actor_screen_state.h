// One person's page: what the cast tile handed over at once, then the loaded photo, biography and titles.
#pragma once

#include "core/page_load.h"
#include "models/actor.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class ActorScreenState : public PageLoad
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY statusChanged)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY statusChanged)
    Q_PROPERTY(QString bio READ bio NOTIFY statusChanged)
    Q_PROPERTY(QVariantList titles READ titles NOTIFY statusChanged)

public:
    explicit ActorScreenState(QObject *parent = nullptr);

    // The person the page shows, with what the opener already knew; loading starts at once.
    Q_INVOKABLE void open(qint64 id, const QString &name, const QString &photoUrl);
    // The loaded name unless it is empty, else the one handed over; the same for the photo.
    QString name() const;
    QString photoUrl() const;
    // Empty when there is none or only white space.
    QString bio() const;
    QVariantList titles() const;

protected:
    QCoro::Task<> fetch(Attempt attempt) override;

private:
    qint64 m_id = 0;
    QString m_givenName;
    QString m_givenPhoto;
    std::optional<ActorDetail> m_detail;
};

} // namespace lu
