// One side-loaded subtitle track the user can choose in the player.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lu {

class LuSubtitle
{
    Q_GADGET
    QML_VALUE_TYPE(luSubtitle)
    Q_PROPERTY(QString language MEMBER language CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)

public:
    QString language;
    QString label;
    QString url;

    bool operator==(const LuSubtitle &) const = default;
};

} // namespace lu
