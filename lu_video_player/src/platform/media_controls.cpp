/*
 * Publishes the newest player page on the session bus and turns what other programs ask into
 * signals on that page. Pages register with one shared bus object when constructed and leave it
 * when destroyed; the first to come starts the name request and the last to go ends it. Reads pass
 * through two adaptors to the newest page's stored state. Writes and calls change nothing here:
 * they emit a request, and the result shows only once the page calls update(), which stores the
 * new state and sends out the properties that differ from the last announcement.
 */
#include "media_controls.h"

#include "utils/player_log.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lu {

namespace {

// These two go out as the first argument of PropertiesChanged, so they must match the D-Bus
// Interface class info of the adaptors, or listeners would credit the changes to an interface that
// is not there.
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Bounds how long a RequestName reply is waited for; after five seconds the watcher finishes with
// an error and the name stays unowned.
constexpr int kCallTimeoutMs = 5000;
// RequestName: fail rather than wait in the queue for a name another program holds.
constexpr uint kDoNotQueue = 4;
// The two RequestName answers that mean this process holds the name; any other answer counts as
// not owned.
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

QString statusName(MediaControls::Status status)
{
    // Stopped leaves the switch instead of returning, so a value outside the enum also yields a
    // valid MPRIS status.
    switch (status) {
    case MediaControls::Status::Playing:
        return QStringLiteral("Playing");
    case MediaControls::Status::Paused:
        return QStringLiteral("Paused");
    case MediaControls::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QDBusMessage busCall(const QString &method)
{
    // Addressed to the bus daemon itself, not to another program. The caller appends the arguments
    // before sending.
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

// Declared ahead because the adaptors keep a pointer to it, while it creates both adaptors; their
// method bodies come after its definition, where its members are known.
class MprisBus;

// org.mpris.MediaPlayer2: the program itself.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool CanSetFullscreen READ yes)
    Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)

public:
    explicit MprisRootAdaptor(MprisBus *bus);

    // Constant getters for properties with a fixed answer. Since they cannot change, these
    // properties are left out of the announced maps.
    bool no() const { return false; }
    bool yes() const { return true; }
    QStringList none() const { return {}; }
    bool fullscreen() const;
    void setFullscreen(bool on);
    QString identity() const;
    QString desktopEntry() const;

public slots:
    void Raise();
    void Quit() {}

private:
    MprisBus *m_bus;
};

// org.mpris.MediaPlayer2.Player: what plays and the transport.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit MprisPlayerAdaptor(MprisBus *bus);

    // A property read lands in these getters and sees the newest page as it is at that moment. A
    // property that can change must also be put in playerProperties(), or listeners are never told
    // of it; Position is the deliberate exception.
    QString playbackStatus() const;
    double rate() const;
    void setRate(double rate);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    double minimumRate() const;
    double maximumRate() const;
    bool canGoNext() const;
    bool canPlay() const;
    bool canSeek() const;
    bool no() const { return false; }
    bool yes() const { return true; }

public slots:
    void Next();
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    void OpenUri(const QString &Uri);

signals:
    void Seeked(qlonglong Position);

private:
    MprisBus *m_bus;
};

// The object at /org/mpris/MediaPlayer2, shared by every page: it serves the newest page and owns the name while any
// page is attached. A call's D-Bus context lands here (the adaptors' parent), so the refusals are sent from here.
class MprisBus : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    // Lives with the application object.
    static MprisBus &instance()
    {
        // The pointer clears itself when the application object deletes the bus as its child, so a
        // later application object in the same process gets a new bus instead of a dangling one.
        static QPointer<MprisBus> bus;
        if (!bus)
            bus = new MprisBus(QCoreApplication::instance());
        return *bus;
    }

    explicit MprisBus(QObject *parent) : QObject(parent), m_root(new MprisRootAdaptor(this)), m_player(new MprisPlayerAdaptor(this))
    {
    }

    // The last page attached wins. This is null when no page is attached, so each caller checks it
    // before use.
    MediaControls *current() const { return m_pages.isEmpty() ? nullptr : m_pages.constLast().data(); }
    const QString &ownedName() const { return m_ownedName; }

    void attach(MediaControls *page)
    {
        // The page goes in before join() or refresh() runs, because both read their properties
        // from current(). Only the first page registers the object; a later page takes over the
        // existing registration, and refresh() announces the switch as ordinary property changes.
        m_pages.append(page);
        if (m_pages.size() == 1)
            join();
        else
            refresh();
    }

    void detach(MediaControls *page)
    {
        // Runs from the page's own destructor, before the QObject part has cleared guarded
        // pointers, so the page can still be found by its address. If the newest page goes, the
        // one before it becomes current and refresh() announces that page's state; if an older
        // page goes, nothing differs and nothing is sent.
        m_pages.removeAll(page);
        m_pages.removeAll(nullptr);
        if (m_pages.isEmpty())
            leave();
        else
            refresh();
    }

    // Announces whatever differs from what listeners were last told.
    void refresh()
    {
        // Without a registered object there is nothing on the bus for a listener to follow, and
        // the announced maps hold no baseline to compare with.
        if (!m_registered)
            return;
        announce(kRootInterface, rootProperties(), m_announcedRoot);
        announce(kPlayerInterface, playerProperties(), m_announcedPlayer);
    }

    void seeked(MediaControls *page, qint64 positionUs)
    {
        // A seek in an older page stays silent, since listeners follow the newest page's position
        // and would jump to the wrong place.
        if (m_registered && page == current())
            emit m_player->Seeked(positionUs);
    }

    // Seek and SetPosition where the stream cannot be sought.
    void refuseSeek()
    {
        // The error reply needs the message being answered, which exists only while a D-Bus call
        // is being handled; when called from inside the program there is nobody to answer.
        if (calledFromDBus())
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("This stream cannot be sought (CanSeek is false)"));
    }
    void refuseOpen()
    {
        if (calledFromDBus())
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("Opening addresses is not supported"));
    }

    QVariantMap rootProperties() const
    {
        // Fullscreen is the only root property that can change while the program runs as far as
        // listeners are told, so it alone is compared and announced.
        const MediaControls *page = current();
        return {{QStringLiteral("Fullscreen"), page && page->state().fullscreen}};
    }

    // Everything of the Player interface but Position, which is only ever read.
    QVariantMap playerProperties() const
    {
        // With no page the default state stands in: Stopped, nothing allowed, volume and rate 1.0.
        // Keys must be spelled exactly like the adaptor's properties, and CanPause follows canPlay
        // here as it does there.
        const MediaControls *page = current();
        const MediaControls::State state = page ? page->state() : MediaControls::State{};
        return {
            {QStringLiteral("PlaybackStatus"), statusName(state.status)},
            {QStringLiteral("Rate"), state.rate},
            {QStringLiteral("Metadata"), page ? page->metadata() : QVariantMap()},
            {QStringLiteral("Volume"), state.volume},
            {QStringLiteral("MinimumRate"), minimumRate(state)},
            {QStringLiteral("MaximumRate"), maximumRate(state)},
            {QStringLiteral("CanGoNext"), state.canGoNext},
            {QStringLiteral("CanPlay"), state.canPlay},
            {QStringLiteral("CanPause"), state.canPlay},
            {QStringLiteral("CanSeek"), state.canSeek},
        };
    }

    static double minimumRate(const MediaControls::State &state)
    {
        // The list need not be sorted, so the ends are searched for. An empty list counts as
        // normal speed only, which also keeps the iterator from being dereferenced at its end.
        return state.rates.isEmpty() ? 1.0 : *std::min_element(state.rates.cbegin(), state.rates.cend());
    }
    static double maximumRate(const MediaControls::State &state)
    {
        return state.rates.isEmpty() ? 1.0 : *std::max_element(state.rates.cbegin(), state.rates.cend());
    }

private:
    void join()
    {
        // Tried only when the first page attaches. Without a session bus, or with the path taken,
        // the pages work on unannounced and refresh() returns early.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        if (!bus.registerObject(MediaControls::objectPath(), this, QDBusConnection::ExportAdaptors)) {
            qCDebug(lcPlayer) << "media controls: the object path is taken";
            return;
        }
        // The object is registered and the baseline taken before the name is asked for, so a
        // program that sees the name appear already finds the object behind it.
        m_registered = true;
        // Listeners that appear read everything; there is nothing to announce yet.
        m_announcedRoot = rootProperties();
        m_announcedPlayer = playerProperties();
        requestName(MediaControls::serviceName(), ++m_generation);
    }

    void leave()
    {
        // Raised even when nothing was registered, so that a RequestName reply still under way no
        // longer matches and cannot set an owned name after the last page has gone.
        ++m_generation;
        if (!m_registered)
            return;
        m_registered = false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!m_ownedName.isEmpty()) {
            QDBusMessage release = busCall(QStringLiteral("ReleaseName"));
            // Emptied in the same step, so ownedServiceName() reports no name from here on,
            // without waiting for the bus to confirm the release.
            release << std::exchange(m_ownedName, QString());
            bus.asyncCall(release, kCallTimeoutMs);
        }
        bus.unregisterObject(MediaControls::objectPath());
    }

    void requestName(const QString &name, quint64 generation)
    {
        // Called for the plain name first and at most once more with the process id added. The
        // suffixed name no longer equals serviceName(), so a second refusal ends the attempts;
        // process 4321 would end with .instance4321. A bus error is not retried at all.
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage request = busCall(QStringLiteral("RequestName"));
        request << name << kDoNotQueue;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(request, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, generation](QDBusPendingCallWatcher *w) {
            // The watcher is still emitting its signal here, so it may only be deleted once
            // control is back in the event loop.
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qCDebug(lcPlayer).noquote() << "media controls: the bus refused" << name << ":" << reply.error().message();
                return;
            }
            const uint answer = reply.value();
            const bool owned = answer == kPrimaryOwner || answer == kAlreadyOwner;
            // The number was captured when the request was sent; a different one now means that
            // join has been ended since.
            if (generation != m_generation) {
                // Every page closed while the bus answered: give back what it gave.
                if (owned) {
                    QDBusMessage release = busCall(QStringLiteral("ReleaseName"));
                    release << name;
                    QDBusConnection::sessionBus().asyncCall(release, kCallTimeoutMs);
                }
                return;
            }
            if (owned) {
                m_ownedName = name;
                qCInfo(lcPlayer).noquote() << "media controls on the session bus as" << name;
            } else if (name == MediaControls::serviceName()) {
                // Another program (another profile's) has the plain name: MPRIS's instance suffix.
                requestName(name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()), generation);
            }
        });
    }

    void announce(const QString &interface, const QVariantMap &now, QVariantMap &announced)
    {
        QVariantMap changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            // A key not announced before yields an invalid value, which differs from any real one,
            // so it counts as changed. Metadata is compared as a whole map: a newly known length
            // sends all its fields again.
            if (announced.value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        }
        if (changed.isEmpty())
            return;
        // The whole map becomes the new baseline, so the next comparison starts from what
        // listeners know now.
        announced = now;
        QDBusMessage signal = QDBusMessage::createSignal(MediaControls::objectPath(),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        // The last argument lists properties whose new value is withheld; it is empty because each
        // changed value is sent along.
        signal << interface << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }

    MprisRootAdaptor *m_root;
    MprisPlayerAdaptor *m_player;
    // In order of attachment, newest last. The pages are not owned here.
    QList<QPointer<MediaControls>> m_pages;
    bool m_registered = false;
    // Goes up on each join and leave. Opening the first page makes it 1 and closing it makes it 2,
    // so a reply that carries 1 is known to be late.
    quint64 m_generation = 0;
    QString m_ownedName;
    QVariantMap m_announcedRoot;
    QVariantMap m_announcedPlayer;
};

MprisRootAdaptor::MprisRootAdaptor(MprisBus *bus) : QDBusAbstractAdaptor(bus), m_bus(bus) {}

bool MprisRootAdaptor::fullscreen() const
{
    const MediaControls *page = m_bus->current();
    return page && page->state().fullscreen;
}

void MprisRootAdaptor::setFullscreen(bool on)
{
    // The stored state is left alone; the page must switch and then report through update().
    // Asking for the mode already shown emits nothing.
    if (MediaControls *page = m_bus->current(); page && page->state().fullscreen != on)
        emit page->fullscreenRequested(on);
}

QString MprisRootAdaptor::identity() const
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QGuiApplication::desktopFileName();
}

void MprisRootAdaptor::Raise()
{
    if (MediaControls *page = m_bus->current())
        emit page->raiseRequested();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisBus *bus) : QDBusAbstractAdaptor(bus), m_bus(bus)
{
    // Seeked reaches the bus through this adaptor's own signal.
    setAutoRelaySignals(true);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    const MediaControls *page = m_bus->current();
    return statusName(page ? page->state().status : MediaControls::Status::Stopped);
}

double MprisPlayerAdaptor::rate() const
{
    const MediaControls *page = m_bus->current();
    return page ? page->state().rate : 1.0;
}

void MprisPlayerAdaptor::setRate(double rate)
{
    MediaControls *page = m_bus->current();
    if (!page || !std::isfinite(rate))
        return;
    // The request ends as one of the offered speeds or as nothing. Writing the property never
    // changes state.rate directly.
    const MediaControls::State &state = page->state();
    // MPRIS: a rate of 0 pauses; a rate outside the player's range is ignored.
    if (rate <= 0) {
        if (state.status == MediaControls::Status::Playing)
            emit page->pauseRequested();
        return;
    }
    // The slack of 1e-9 accepts an end of the range that rounding has shifted: with a maximum of
    // 2.0, a request for 2.0000000001 passes and 2.1 is ignored.
    if (rate < MprisBus::minimumRate(state) - 1e-9 || rate > MprisBus::maximumRate(state) + 1e-9)
        return;
    // Starts from the current rate, so an empty list leads to no request. With 0.5, 0.75, 1.0,
    // 1.25, 1.5 and 2.0 offered, 1.3 becomes 1.25. On a tie the earlier entry stays because the
    // comparison is strict: 1.75 lies 0.25 from both 1.5 and 2.0 and becomes 1.5.
    double nearest = state.rate;
    double distance = std::numeric_limits<double>::infinity();
    for (double offered : state.rates) {
        if (std::abs(offered - rate) < distance) {
            distance = std::abs(offered - rate);
            nearest = offered;
        }
    }
    if (nearest != state.rate)
        emit page->rateRequested(nearest);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    const MediaControls *page = m_bus->current();
    return page ? page->metadata() : QVariantMap();
}

double MprisPlayerAdaptor::volume() const
{
    const MediaControls *page = m_bus->current();
    return page ? page->state().volume : 1.0;
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    MediaControls *page = m_bus->current();
    if (!page || !std::isfinite(volume))
        return;
    // Above 1 the player has no more to give; below 0 means silence.
    emit page->volumeRequested(std::clamp(volume, 0.0, 1.0));
}

qlonglong MprisPlayerAdaptor::position() const
{
    const MediaControls *page = m_bus->current();
    return page ? page->positionUs() : 0;
}

double MprisPlayerAdaptor::minimumRate() const
{
    const MediaControls *page = m_bus->current();
    return page ? MprisBus::minimumRate(page->state()) : 1.0;
}

double MprisPlayerAdaptor::maximumRate() const
{
    const MediaControls *page = m_bus->current();
    return page ? MprisBus::maximumRate(page->state()) : 1.0;
}

bool MprisPlayerAdaptor::canGoNext() const
{
    const MediaControls *page = m_bus->current();
    return page && page->state().canGoNext;
}

bool MprisPlayerAdaptor::canPlay() const
{
    const MediaControls *page = m_bus->current();
    return page && page->state().canPlay;
}

bool MprisPlayerAdaptor::canSeek() const
{
    const MediaControls *page = m_bus->current();
    return page && page->state().canSeek;
}

void MprisPlayerAdaptor::Next()
{
    if (MediaControls *page = m_bus->current(); page && page->state().canGoNext)
        emit page->nextRequested();
}

void MprisPlayerAdaptor::Pause()
{
    // MPRIS gives Pause no effect when already paused, so only a playing page is asked.
    if (MediaControls *page = m_bus->current(); page && page->state().status == MediaControls::Status::Playing)
        emit page->pauseRequested();
}

void MprisPlayerAdaptor::PlayPause()
{
    // The direction is left to the page, which knows whether it is playing.
    if (MediaControls *page = m_bus->current(); page && page->state().canPlay)
        emit page->playPauseRequested();
}

void MprisPlayerAdaptor::Stop()
{
    // Passed on in any status, unlike Play and Pause; the page decides what stopping means.
    if (MediaControls *page = m_bus->current())
        emit page->stopRequested();
}

void MprisPlayerAdaptor::Play()
{
    if (MediaControls *page = m_bus->current(); page && page->state().canPlay
                                                && page->state().status != MediaControls::Status::Playing)
        emit page->playRequested();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    MediaControls *page = m_bus->current();
    if (!page)
        return;
    const MediaControls::State &state = page->state();
    if (!state.canSeek) {
        m_bus->refuseSeek();
        return;
    }
    // Offset is relative and may be negative. With a length of 60 s and the position at 55 s, a
    // step of 10 s gives 65 s: that asks for the next episode if there is one, otherwise for the
    // end at 60 s.
    const qint64 target = page->positionUs() + Offset;
    // Past the end is the next episode when there is one (MPRIS: "act like Next").
    if (state.lengthUs > 0 && target > state.lengthUs && state.canGoNext) {
        emit page->nextRequested();
        return;
    }
    emit page->seekRequested(std::clamp<qint64>(target, 0, state.lengthUs > 0 ? state.lengthUs : target));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    MediaControls *page = m_bus->current();
    if (!page)
        return;
    const MediaControls::State &state = page->state();
    // Checked before the arguments, so a stream that cannot be sought answers with an error, while
    // bad arguments on one that can are dropped silently.
    if (!state.canSeek) {
        m_bus->refuseSeek();
        return;
    }
    // MPRIS: a stale track or a position outside the media changes nothing.
    if (TrackId != page->trackId() || Position < 0 || (state.lengthUs > 0 && Position > state.lengthUs))
        return;
    // A position exactly at the end is accepted. With the length unknown, only negative positions
    // are turned down.
    emit page->seekRequested(Position);
}

void MprisPlayerAdaptor::OpenUri(const QString &)
{
    m_bus->refuseOpen();
}

// Only what another program can fetch or read without help: web addresses and local files.
QString publishableArt(const QString &address)
{
    if (address.isEmpty())
        return {};
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url.toString(QUrl::FullyEncoded);
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
        return url.toString(QUrl::FullyEncoded);
    return {};
}

// Raised before use, so the first page gets Track1. Numbers are not reused within the process,
// which is how SetPosition can tell a call meant for an earlier page.
quint64 g_nextTrack = 0;

} // namespace

MediaControls::MediaControls(Track track, PositionSource position, QObject *parent)
    : QObject(parent),
      m_track(std::move(track)),
      m_position(std::move(position)),
      m_trackId(QStringLiteral("/org/lumora/Player/Track%1").arg(++g_nextTrack))
{
    // Filtered once here, so metadata() only has to test for an empty string. It must come before
    // attach(), which reads the metadata for the first announcement; attaching stays the last step
    // for the same reason.
    m_track.artUrl = publishableArt(m_track.artUrl);
    MprisBus::instance().attach(this);
}

MediaControls::~MediaControls()
{
    MprisBus::instance().detach(this);
}

void MediaControls::update(const State &state)
{
    if (state == m_state)
        return;
    // Stored before refresh(), which reads it back through current(). A page that is not the
    // newest only stores its state, and it is announced if that page becomes current again.
    m_state = state;
    if (MprisBus::instance().current() == this)
        MprisBus::instance().refresh();
}

void MediaControls::announceSeek(qint64 positionUs)
{
    MprisBus::instance().seeked(this, positionUs);
}

QVariantMap MediaControls::metadata() const
{
    // Track id and title are always present, even with an empty title. The other fields are left
    // out when unknown, so listeners do not see a season 0 or a length of 0.
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(m_trackId)},
        {QStringLiteral("xesam:title"), m_track.title},
    };
    // An episode: its series as the album, the season as the disc and the episode as the track.
    if (!m_track.series.isEmpty())
        map.insert(QStringLiteral("xesam:album"), m_track.series);
    if (m_track.season > 0)
        map.insert(QStringLiteral("xesam:discNumber"), m_track.season);
    if (m_track.episode > 0)
        map.insert(QStringLiteral("xesam:trackNumber"), m_track.episode);
    if (!m_track.artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), m_track.artUrl);
    if (m_state.lengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(m_state.lengthUs));
    return map;
}

QString MediaControls::objectPath()
{
    return QStringLiteral("/org/mpris/MediaPlayer2");
}

QString MediaControls::serviceName()
{
    QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    // A bus name element: letters, digits, "_" and "-", not starting with a digit.
    name = name.toLower();
    // Lists lower-case letters only, so it relies on the lowering just before; run the other way
    // round, capitals would turn into underscores.
    static const QRegularExpression invalid(QStringLiteral("[^a-z0-9_-]"));
    // Dots are replaced too, which keeps the name a single element: org.example.My Player becomes
    // org_example_my_player.
    name.replace(invalid, QStringLiteral("_"));
    // Covers both remaining cases: 2player becomes _2player, and an empty name becomes a lone
    // underscore, so the bus name never ends in a dot.
    if (name.isEmpty() || name.front().isDigit())
        name.prepend(QLatin1Char('_'));
    return QStringLiteral("org.mpris.MediaPlayer2.") + name;
}

QString MediaControls::ownedServiceName()
{
    return MprisBus::instance().ownedName();
}

} // namespace lu

#include "media_controls.moc"
