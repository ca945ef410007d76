// The desktop's media controls: MPRIS 2 on the session bus (org.mpris.MediaPlayer2 and its Player interface at
// /org/mpris/MediaPlayer2). While at least one player page that allows them lives, the program owns
// org.mpris.MediaPlayer2.<name> (its desktop file name, else its application name, in lower case; with
// ".instance<pid>" added when another program already has that name); the name is released with the last one.
// The newest page is the one the desktop sees and drives.
//
// Nothing here polls or wakes the program: the page pushes its state when it changes, and only changes go out as
// PropertiesChanged. Position is never announced (listeners read it and follow Seeked), and Seeked goes out only when
// a seek has landed. Every bus call is asynchronous and every failure (no bus, the name refused) is ignored.
#pragma once

#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace lu {

class MediaControls : public QObject
{
    Q_OBJECT

public:
    enum class Status { Stopped, Paused, Playing };

    // What plays, fixed for the page's life.
    struct Track {
        QString title;
        QString series;   // the series of an episode, else empty
        int season = 0;   // 0: not known
        int episode = 0;  // 0: not known
        QString artUrl;   // published only when it is an http, https or file address
    };

    // What the page shows now.
    struct State {
        Status status = Status::Stopped;
        qint64 lengthUs = 0;  // 0: not known, or a live stream (no mpris:length then)
        bool canPlay = false;
        bool canSeek = false;
        bool canGoNext = false;
        double volume = 1.0;  // 0-1
        double rate = 1.0;
        QList<double> rates{1.0};  // the speeds the player offers; Minimum/MaximumRate are their ends
        bool fullscreen = false;

        bool operator==(const State &) const = default;
    };

    using PositionSource = std::function<qint64()>;

    // Joins the bus at once (taking the name if no other page holds it).
    MediaControls(Track track, PositionSource position, QObject *parent = nullptr);
    // Leaves the bus: the name is released when no other page is left.
    ~MediaControls() override;

    // Announces what changed since the last state (nothing when nothing did).
    void update(const State &state);
    // A seek landed at positionUs: listeners are told the position jumped.
    void announceSeek(qint64 positionUs);

    const Track &track() const { return m_track; }
    const State &state() const { return m_state; }
    qint64 positionUs() const { return m_position ? m_position() : 0; }
    // Unique per page in this process.
    const QDBusObjectPath &trackId() const { return m_trackId; }
    // xesam and mpris fields of what plays (mpris:length only when known and not live).
    QVariantMap metadata() const;

    static QString objectPath();
    // The name asked for first: org.mpris.MediaPlayer2.<name>.
    static QString serviceName();
    // The name this process owns now, empty when none (the bus answers asynchronously). For tests and logs.
    static QString ownedServiceName();

signals:
    void playRequested();
    void pauseRequested();
    void playPauseRequested();
    void stopRequested();
    void nextRequested();
    void raiseRequested();
    // A position within the media (microseconds), asked by Seek or SetPosition; only while canSeek.
    void seekRequested(qint64 positionUs);
    void volumeRequested(double volume);
    // One of the offered speeds (a rate asked between two of them goes to the nearer).
    void rateRequested(double rate);
    void fullscreenRequested(bool on);

private:
    Track m_track;
    PositionSource m_position;
    State m_state;
    QDBusObjectPath m_trackId;
};

} // namespace lu
