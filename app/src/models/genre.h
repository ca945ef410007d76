// A genre of the catalogue, with the colour of its tile.
#pragma once

#include "models/json_reader.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

class Genre
{
    Q_GADGET
    QML_VALUE_TYPE(genre)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString slug READ slug CONSTANT)
    Q_PROPERTY(QVariant color READ colorVariant CONSTANT)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)

public:
    Genre();
    static Genre fromJson(const json::object &object, const JsonPath &path = {});

    const QString &name() const;
    const QString &slug() const;
    const std::optional<QString> &color() const; // hexadecimal text as the service sent it

    // The tile colour: "color" as RGB or ARGB hex (any "#" ignored), else the brand red.
    QColor accentColor() const;
    static QColor accentColorOf(const std::optional<QString> &color);

    bool operator==(const Genre &other) const;

private:
    QVariant colorVariant() const { return optionalVariant(color()); }

    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
