// The texts the player shows, translated by the caller when it builds the page.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lu {

class LuPlayerLabels
{
    Q_GADGET
    QML_VALUE_TYPE(luPlayerLabels)
    Q_PROPERTY(QString speed MEMBER speed CONSTANT)
    Q_PROPERTY(QString normal MEMBER normal CONSTANT)
    Q_PROPERTY(QString subtitles MEMBER subtitles CONSTANT)
    Q_PROPERTY(QString subtitlesOff MEMBER subtitlesOff CONSTANT)
    Q_PROPERTY(QString locked MEMBER locked CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(QString goBack MEMBER goBack CONSTANT)
    Q_PROPERTY(QString retry MEMBER retry CONSTANT)
    Q_PROPERTY(QString nextEpisode MEMBER nextEpisode CONSTANT)
    Q_PROPERTY(QString skipIntro MEMBER skipIntro CONSTANT)
    Q_PROPERTY(QString upNext MEMBER upNext CONSTANT)

public:
    QString speed;
    QString normal;
    QString subtitles;
    QString subtitlesOff;
    QString locked;
    QString error;
    QString goBack;
    QString retry;
    QString nextEpisode;
    QString skipIntro;
    QString upNext;

    bool operator==(const LuPlayerLabels &) const = default;
};

} // namespace lu
