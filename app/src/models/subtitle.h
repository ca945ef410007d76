// One subtitle track of a title or episode.
#pragma once

#include "models/json_reader.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

class Subtitle
{
    Q_GADGET
    QML_VALUE_TYPE(subtitle)
    Q_PROPERTY(QString language READ language CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString format READ format CONSTANT)

public:
    Subtitle();
    static Subtitle fromJson(const json::object &object, const JsonPath &path = {});

    const QString &language() const;
    const QString &label() const;
    const QString &url() const;
    const QString &format() const; // held, never passed to the player

    bool operator==(const Subtitle &other) const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
