// An actor and the actor page's answer.
#pragma once

#include "models/json_reader.h"
#include "models/media_item.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

// A value type for QML over a shared const record. Copying costs a pointer and a reference count,
// and since no method changes the record, the properties can be declared CONSTANT.
class Actor
{
    Q_GADGET
    QML_VALUE_TYPE(actor)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariant photoUrl READ photoUrlVariant CONSTANT)
    Q_PROPERTY(QVariant bio READ bioVariant CONSTANT)

public:
    Actor();
    static Actor fromJson(const json::object &object, const JsonPath &path = {});

    const QString &name() const;
    // The reference points into the shared record, so it holds only while some copy of this actor
    // keeps that record.
    const std::optional<QString> &photoUrl() const;
    const std::optional<QString> &bio() const;

    bool operator==(const Actor &other) const;

private:
    // QML cannot read a std::optional, so the properties go through these QVariant wrappers while
    // C++ uses the typed getters.
    QVariant photoUrlVariant() const { return optionalVariant(photoUrl()); }
    QVariant bioVariant() const { return optionalVariant(bio()); }

    struct Data;
    std::shared_ptr<const Data> d;
};

// The actor and the titles that feature them, in the order given.
class ActorDetail
{
    Q_GADGET
    QML_VALUE_TYPE(actorDetail)
    Q_PROPERTY(lu::Actor actor READ actor CONSTANT)
    Q_PROPERTY(QVariantList titles READ titlesVariant CONSTANT)

public:
    ActorDetail();
    ActorDetail(Actor actor, QList<MediaItem> titles);
    // {"actor": required object, "titles": lenient list}
    static ActorDetail fromJson(const json::object &object, const JsonPath &path = {});

    const Actor &actor() const;
    const QList<MediaItem> &titles() const;

private:
    // Returns a QVariantList by value for QML; C++ code can use titles() and get a reference.
    QVariantList titlesVariant() const { return variantList(titles()); }

    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
