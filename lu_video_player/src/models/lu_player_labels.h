// The texts the player shows, translated by the caller when it builds the page. The buttons' names are what
// screen readers announce.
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
    Q_PROPERTY(QString play MEMBER play CONSTANT)
    Q_PROPERTY(QString pause MEMBER pause CONSTANT)
    Q_PROPERTY(QString seekBack MEMBER seekBack CONSTANT)
    Q_PROPERTY(QString seekForward MEMBER seekForward CONSTANT)
    Q_PROPERTY(QString settings MEMBER settings CONSTANT)
    Q_PROPERTY(QString lock MEMBER lock CONSTANT)
    Q_PROPERTY(QString unlock MEMBER unlock CONSTANT)
    Q_PROPERTY(QString mute MEMBER mute CONSTANT)
    Q_PROPERTY(QString unmute MEMBER unmute CONSTANT)
    Q_PROPERTY(QString fullscreen MEMBER fullscreen CONSTANT)
    Q_PROPERTY(QString exitFullscreen MEMBER exitFullscreen CONSTANT)
    Q_PROPERTY(QString miniPlayer MEMBER miniPlayer CONSTANT)
    Q_PROPERTY(QString leaveMiniPlayer MEMBER leaveMiniPlayer CONSTANT)
    Q_PROPERTY(QString volume MEMBER volume CONSTANT)
    Q_PROPERTY(QString position MEMBER position CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString live MEMBER live CONSTANT)
    Q_PROPERTY(QString preparing MEMBER preparing CONSTANT)

public:
    QString speed;
    QString normal = QStringLiteral("Normal");
    QString subtitles;
    QString subtitlesOff;
    QString locked;
    QString error;
    QString goBack;
    QString retry;
    QString nextEpisode;
    QString skipIntro;
    QString upNext;
    QString play;
    QString pause;
    QString seekBack;
    QString seekForward;
    QString settings;
    QString lock;
    QString unlock;
    QString mute;
    QString unmute;
    QString fullscreen;
    QString exitFullscreen;
    QString miniPlayer;
    QString leaveMiniPlayer;
    QString volume;
    // The seek bar's name for screen readers.
    QString position = QStringLiteral("Position");
    QString cancel;
    // The badge in place of the seek bar on a live stream; understood as it stands when a caller has no word for it.
    QString live = QStringLiteral("LIVE");
    // Under the spinner while the service is still making the video; nothing when a caller has no word for it.
    QString preparing;

    bool operator==(const LuPlayerLabels &) const = default;
};

} // namespace lu
