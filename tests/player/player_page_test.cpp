// The player page on real libmpv in a real window, with nothing of the application: generated media from a local
// file, subtitles and a missing source from a loopback server. LUMORA_SCREENSHOT_DIR keeps pictures of what the
// page showed.
#include "engine/mpv_engine.h"
#include "fake_service.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <clocale>

using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// D-Bus values as QML can read them: variants opened, a{sv} maps read, object paths as text.
QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("a{sv}")) {
            QVariantMap map;
            argument >> map;
            for (auto it = map.begin(); it != map.end(); ++it)
                *it = plain(*it);
            return map;
        }
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = plain(*it);
        return map;
    }
    return value;
}

QStringList g_playerLog;
QtMessageHandler g_previousHandler = nullptr;

void keepPlayerLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "lumora.player") == 0)
        g_playerLog << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// Another program on the session bus, as a desktop's media widget or playerctl would be: its own connection, calls
// and property reads of the player's MPRIS object, and what it hears (Seeked, PropertiesChanged, the name's owners).
class MprisClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(int seekedCount MEMBER seekedCount NOTIFY heard)
    Q_PROPERTY(double lastSeeked MEMBER lastSeeked NOTIFY heard)
    Q_PROPERTY(int nameTaken MEMBER nameTaken NOTIFY heard)
    Q_PROPERTY(QStringList changed MEMBER changed NOTIFY heard)
    Q_PROPERTY(QVariantMap lastChange MEMBER lastChange NOTIFY heard)

public:
    MprisClient() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-client")))
    {
        if (!m_bus.isConnected())
            return;
        m_bus.connect(QString(), kMprisPath, kPlayerInterface, QStringLiteral("Seeked"), this, SLOT(onSeeked(qlonglong)));
        m_bus.connect(QString(), kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                      SLOT(onNameOwnerChanged(QString, QString, QString)));
    }
    ~MprisClient() override { QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client")); }

    bool available() const { return m_bus.isConnected(); }
    // The name the player takes; this test's program is "lumora" to the desktop.
    QString name() const { return QStringLiteral("org.mpris.MediaPlayer2.lumora"); }

    Q_INVOKABLE bool owned() const
    {
        return m_bus.isConnected() && m_bus.interface()->isServiceRegistered(name()).value();
    }
    Q_INVOKABLE void reset()
    {
        seekedCount = 0;
        lastSeeked = -1;
        nameTaken = 0;
        changed.clear();
        lastChange.clear();
        emit heard();
    }
    // A property of org.mpris.MediaPlayer2 (interface "") or of its Player; undefined when the call fails.
    Q_INVOKABLE QVariant get(const QString &property, const QString &interface = QString())
    {
        QDBusMessage call = method(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << (interface.isEmpty() ? kPlayerInterface : interface) << property;
        const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return plain(reply.arguments().constFirst());
    }
    // Every property of the Player interface.
    Q_INVOKABLE QVariantMap getAll()
    {
        QDBusMessage call = method(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        call << kPlayerInterface;
        const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return plain(reply.arguments().constFirst()).toMap();
    }
    // Writes a property; the error's name, or "" when the call went through.
    Q_INVOKABLE QString set(const QString &property, const QVariant &value, const QString &interface = QString())
    {
        QDBusMessage call = method(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        call << (interface.isEmpty() ? kPlayerInterface : interface) << property
             << QVariant::fromValue(QDBusVariant(value));
        return errorOf(m_bus.call(call, QDBus::BlockWithGui, 5000));
    }
    // A Player method without arguments (PlayPause, Next, ...) or of org.mpris.MediaPlayer2 (Raise); the error's name,
    // or "" when it was accepted.
    Q_INVOKABLE QString call(const QString &name, const QString &interface = QString())
    {
        return errorOf(m_bus.call(method(interface.isEmpty() ? kPlayerInterface : interface, name), QDBus::BlockWithGui,
                                  5000));
    }
    Q_INVOKABLE QString seek(double offsetUs)
    {
        QDBusMessage call = method(kPlayerInterface, QStringLiteral("Seek"));
        call << qlonglong(offsetUs);
        return errorOf(m_bus.call(call, QDBus::BlockWithGui, 5000));
    }
    Q_INVOKABLE QString setPosition(const QString &trackId, double positionUs)
    {
        QDBusMessage call = method(kPlayerInterface, QStringLiteral("SetPosition"));
        call << QVariant::fromValue(QDBusObjectPath(trackId)) << qlonglong(positionUs);
        return errorOf(m_bus.call(call, QDBus::BlockWithGui, 5000));
    }

    int seekedCount = 0;
    double lastSeeked = -1;
    int nameTaken = 0;
    QStringList changed;
    QVariantMap lastChange;

signals:
    void heard();

private slots:
    void onSeeked(qlonglong position)
    {
        ++seekedCount;
        lastSeeked = double(position);
        emit heard();
    }
    void onPropertiesChanged(const QString &, const QVariantMap &properties, const QStringList &)
    {
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            changed << it.key();
            lastChange.insert(it.key(), plain(it.value()));
        }
        emit heard();
    }
    void onNameOwnerChanged(const QString &service, const QString &, const QString &owner)
    {
        if (service == name() && !owner.isEmpty()) {
            ++nameTaken;
            emit heard();
        }
    }

private:
    QDBusMessage method(const QString &interface, const QString &name) const
    {
        return QDBusMessage::createMethodCall(this->name(), kMprisPath, interface, name);
    }
    static QString errorOf(const QDBusMessage &reply)
    {
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
    }

    QDBusConnection m_bus;
};

class PlayerFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString clipPath MEMBER clipPath CONSTANT)
    Q_PROPERTY(QString missingUrl MEMBER missingUrl CONSTANT)
    Q_PROPERTY(QString subtitleUrl MEMBER subtitleUrl CONSTANT)
    Q_PROPERTY(QString liveUrl MEMBER liveUrl CONSTANT)
    Q_PROPERTY(QString preparingUrl MEMBER preparingUrl CONSTANT)
    Q_PROPERTY(QString neverReadyUrl MEMBER neverReadyUrl CONSTANT)
    Q_PROPERTY(QString screenshotDir MEMBER screenshotDir CONSTANT)
    Q_PROPERTY(QObject *mpris READ mprisClient CONSTANT)

public:
    // What the player's log category said (lumora.player, from info up).
    Q_INVOKABLE QStringList playerLog() const { return g_playerLog; }
    // Starts listening afresh (Qt Test puts its own message handler in place when each test file starts).
    Q_INVOKABLE void clearPlayerLog()
    {
        g_playerLog.clear();
        if (QtMessageHandler previous = qInstallMessageHandler(keepPlayerLog); previous != keepPlayerLog)
            g_previousHandler = previous;
    }
    // An mpv property of a page's engine (session.engine); undefined for another engine.
    Q_INVOKABLE QVariant mpvProperty(QObject *engine, const QString &name) const
    {
        auto *mpv = qobject_cast<lu::MpvEngine *>(engine);
        return mpv ? mpv->mpvProperty(name) : QVariant();
    }
    QObject *mprisClient() { return &mpris; }

    MprisClient mpris;
    FakeService service;
    QString clipPath;
    QString missingUrl;
    QString subtitleUrl;
    QString liveUrl;
    QString preparingUrl;
    QString neverReadyUrl;
    QString screenshotDir = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        std::setlocale(LC_NUMERIC, "C");
        // The program's desktop name, which its media controls take their bus name from.
        QGuiApplication::setDesktopFileName(QStringLiteral("lumora"));
        QLoggingCategory::setFilterRules(QStringLiteral("lumora.player.info=true"));
        engine->addImportPath(QStringLiteral("qrc:/"));
        m_fixture = new PlayerFixture;
        // 45 s of 720p test picture with a tone: long enough for the up-next window.
        m_fixture->clipPath = m_media.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=45", "-f",
                      "lavfi", "-i", "sine=frequency=330:duration=45", "-c:v", "libx264", "-preset", "ultrafast",
                      "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-shortest", "-movflags", "+faststart",
                      m_fixture->clipPath});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            qFatal("ffmpeg failed: %s", ffmpeg.readAllStandardError().constData());
        m_fixture->service.on("GET", QStringLiteral("/subs/en.vtt"),
                              FakeResponse::text(QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:45.000\nSubtitles from the network\n"))
                                  .withHeader("Content-Type", "text/vtt"));
        m_fixture->subtitleUrl = m_fixture->service.url(QStringLiteral("/subs/en.vtt")).toString();
        makeLiveChannel();
        m_fixture->missingUrl = m_fixture->service.url(QStringLiteral("/media/missing.mp4")).toString();
        // A video the service is still making: "come back in a second" to the player's first two tries (and to
        // the look it takes after each), then the clip. Another that is never ready.
        const FakeResponse notYet = FakeResponse::json(R"({"message":"This video is still being prepared."})", 503)
                                        .withHeader("Retry-After", "1");
        for (int i = 0; i < 4; ++i)
            m_fixture->service.once("GET", QStringLiteral("/media/preparing.mp4"), notYet);
        QFile clip(m_fixture->clipPath);
        if (!clip.open(QIODevice::ReadOnly))
            qFatal("cannot read the clip");
        FakeResponse whole = FakeResponse::empty(200).withHeader("Content-Type", "video/mp4");
        whole.body = clip.readAll();
        m_fixture->service.on("GET", QStringLiteral("/media/preparing.mp4"), whole);
        m_fixture->preparingUrl = m_fixture->service.url(QStringLiteral("/media/preparing.mp4")).toString();
        m_fixture->service.on("GET", QStringLiteral("/media/never-ready.mp4"), notYet);
        m_fixture->neverReadyUrl = m_fixture->service.url(QStringLiteral("/media/never-ready.mp4")).toString();
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture);
    }
    void cleanupTestCase() { delete m_fixture; }

private:
    // A live channel as a service sends one: an HLS playlist without an end whose window of one-second segments
    // moves on with the clock.
    void makeLiveChannel()
    {
        const QString dir = m_media.filePath(QStringLiteral("live"));
        QDir().mkpath(dir);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f",
                      "lavfi", "-i", "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast",
                      "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-shortest", "-f", "hls", "-hls_time", "1",
                      "-hls_list_size", "0", "-hls_segment_filename", dir + QStringLiteral("/seg%03d.ts"),
                      dir + QStringLiteral("/all.m3u8")});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            qFatal("ffmpeg failed: %s", ffmpeg.readAllStandardError().constData());
        m_live.start();
        m_fixture->service.onPrefix("GET", QStringLiteral("/live/"), [this, dir](const lumora::test::FakeRequest &r) {
            const QString name = r.path.mid(6);
            if (name == QLatin1String("index.m3u8")) {
                const int first = std::min<int>(int(m_live.elapsed() / 1000), 55);
                QString text = QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:%1\n").arg(first);
                for (int i = first; i < first + 4; ++i)
                    text += QStringLiteral("#EXTINF:1.000000,\nseg%1.ts\n").arg(i, 3, 10, QLatin1Char('0'));
                return FakeResponse::text(text).withHeader("Content-Type", "application/vnd.apple.mpegurl");
            }
            QFile segment(dir + u'/' + name);
            if (name.contains(u'/') || !segment.open(QIODevice::ReadOnly))
                return FakeResponse::empty(404);
            FakeResponse answer = FakeResponse::empty(200).withHeader("Content-Type", "video/mp2t");
            answer.body = segment.readAll();
            return answer;
        });
        m_fixture->liveUrl = m_fixture->service.url(QStringLiteral("/live/index.m3u8")).toString();
    }

    QElapsedTimer m_live;

    QTemporaryDir m_media;
    PlayerFixture *m_fixture = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(player_page, Setup)
#include "player_page_test.moc"
