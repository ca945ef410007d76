// A viewer's comment on a title. Bodies and names come from other users: shown as plain text only.
#pragma once

#include "models/json_reader.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

class Comment
{
    Q_GADGET
    QML_VALUE_TYPE(comment)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(bool isSpoiler READ isSpoiler CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    Comment();
    static Comment fromJson(const json::object &object, const JsonPath &path = {});

    const QString &body() const;
    bool isSpoiler() const;
    const QString &name() const;   // "User" when the service names nobody

    bool operator==(const Comment &other) const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
