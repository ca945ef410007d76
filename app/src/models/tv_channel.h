// A live channel of the service: its name, logo and the stream the player opens.
#pragma once

#include "models/json_reader.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

class TvChannel
{
    Q_GADGET
    QML_VALUE_TYPE(tvChannel)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QVariant logoUrl READ logoUrlVariant CONSTANT)
    Q_PROPERTY(QString streamUrl READ streamUrl CONSTANT)

public:
    TvChannel();
    static TvChannel fromJson(const json::object &object, const JsonPath &path = {});

    const QString &name() const;
    const std::optional<QString> &logoUrl() const;
    const QString &streamUrl() const;

    bool operator==(const TvChannel &other) const;

private:
    QVariant logoUrlVariant() const { return optionalVariant(logoUrl()); }

    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
