// One person in a title's cast.
#pragma once

#include "models/json_reader.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

// A value type for QML; copies share one const record, so passing a member around copies no texts.
class CastMember
{
    Q_GADGET
    QML_VALUE_TYPE(castMember)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariant character READ characterVariant CONSTANT)
    Q_PROPERTY(QVariant photoUrl READ photoUrlVariant CONSTANT)

public:
    // Gives a usable member with id 0, not a null one.
    CastMember();
    static CastMember fromJson(const json::object &object, const JsonPath &path = {});

    qint64 id() const; // the actor's id, for the actor page
    const QString &name() const;
    const std::optional<QString> &character() const;
    const std::optional<QString> &photoUrl() const;

    bool operator==(const CastMember &other) const;

private:
    QVariant characterVariant() const { return optionalVariant(character()); }
    QVariant photoUrlVariant() const { return optionalVariant(photoUrl()); }

    // Defined in the .cpp, so its fields can change without recompiling users of this header;
    // shared_ptr allows the incomplete type.
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
