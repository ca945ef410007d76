// What a player gets when its caller passes nothing: the speed list, blank labels and the standard colours.
#pragma once

#include "models/lu_player_labels.h"
#include "theme/lu_player_theme.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lu {

// 0.5, 0.75, 1.0, 1.25, 1.5, 2.0
QList<double> standardPlayerSpeeds();

class LuPlayerDefaults : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<double> speeds READ speeds CONSTANT)
    Q_PROPERTY(lu::LuPlayerLabels labels READ labels CONSTANT)
    Q_PROPERTY(lu::LuPlayerTheme theme READ theme CONSTANT)

public:
    using QObject::QObject;

    QList<double> speeds() const { return standardPlayerSpeeds(); }
    LuPlayerLabels labels() const { return {}; }
    LuPlayerTheme theme() const { return LuPlayerTheme::standard(); }
};

} // namespace lu
