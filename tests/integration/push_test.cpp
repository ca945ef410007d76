// Push messages end to end on loopback: the demo service's event stream, a relay the test can cut, and a stand-in
// notification server on the test's private session bus that records what is shown and sends the clicks.
#include "core/api_client.h"
#include "core/localization.h"
#include "core/desktop_notifications.h"
#include "core/push_channel.h"
#include "services/catalog_repository.h"
#include "services/push_service.h"
#include "await.h"
#include "fake_service.h"
#include "notification_server.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::NotificationServer;

// Lets parser_data() store lists of events in a test table column and parser() fetch them back.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<lu::SseParser::Event>)

namespace {

// A TCP relay in front of the service: the test cuts every connection or refuses new ones, as a network would.
class Relay : public QObject
{
public:
    // Port that new connections are forwarded to; startService() sets it after reading the
    // service's port.
    quint16 upstream = 0;
    // Looked at only when a connection comes in. Setting it to false leaves running connections
    // alone, which is why tests also call cut().
    bool open = true;

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    void cut()
    {
        // Loops over a copy, because aborting a socket sets off the handlers from pair(), and
        // m_sockets shrinks as sockets are destroyed.
        const auto sockets = m_sockets;
        for (QTcpSocket *s : sockets)
            s->abort();
    }

    Relay()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *down = m_server.nextPendingConnection()) {
                if (!open) {
                    down->abort();
                    down->deleteLater();
                    continue;
                }
                auto *up = new QTcpSocket(this);
                down->setParent(this);
                // Both directions are wired before connectToHost(), so the upstream's connected
                // signal cannot be missed.
                pair(down, up);
                pair(up, down);
                up->connectToHost(QHostAddress::LocalHost, upstream);
            }
        });
    }

private:
    // Wires one direction, from one socket to the other, and is called twice per connection. The
    // receiving socket is the context of the forwarding handlers, so Qt drops them when it is
    // destroyed and they never run on a dead socket.
    void pair(QTcpSocket *from, QTcpSocket *to)
    {
        m_sockets << from;
        // Bytes that arrive before the other side is connected stay in the read buffer. A request
        // sent while the upstream is still connecting waits there until the connected handler
        // below forwards it.
        connect(from, &QTcpSocket::readyRead, to, [from, to] {
            if (to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        });
        connect(to, &QTcpSocket::connected, from, [from, to] { to->write(from->readAll()); });
        connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
        connect(from, &QTcpSocket::errorOccurred, to, [to] { to->abort(); });
        // Takes the dying socket off the list by address alone, so cut() does not meet a dangling
        // pointer.
        connect(from, &QObject::destroyed, this, [this, from] { m_sockets.removeAll(from); });
        connect(from, &QTcpSocket::disconnected, from, &QObject::deleteLater);
    }

    QTcpServer m_server;
    // Both ends of each relayed connection, since pair() adds its source socket and runs once per
    // direction.
    QList<QTcpSocket *> m_sockets;
};

} // namespace

class PushTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_service;
    // Zero for the first start, when the real port is read from the service's output. It is kept
    // afterwards, so a restart asks for the same port.
    quint16 m_port = 0;
    Relay m_relay;
    std::unique_ptr<NotificationServer> m_notifications;
    // Filled by the opener set in initTestCase() and shared by the cases, so a case clears it
    // before counting.
    QList<MediaItem> m_opened;

    bool startService()
    {
        m_service.setProgram(QStringLiteral(DEMO_SERVICE_BINARY));
        m_service.setArguments({QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--data-dir"),
                                m_dir.filePath(QStringLiteral("service")), QStringLiteral("--no-media"), QStringLiteral("--quiet")});
        m_service.start();
        static const QRegularExpression re(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/api/v1"));
        // Waits at most 300 times 100 ms, about 30 seconds, and gives up early if the process
        // ends.
        for (int i = 0; i < 300 && m_service.state() != QProcess::NotRunning; ++i) {
            m_service.waitForReadyRead(100);
            // Peeking leaves the output in the buffer, so a line that arrives in two pieces still
            // matches on a later pass.
            const auto m = re.match(QString::fromUtf8(m_service.peek(1 << 20)));
            if (m.hasMatch()) {
                m_port = quint16(m.captured(1).toUInt());
                m_relay.upstream = m_port;
                return true;
            }
        }
        return false;
    }

    void stopService()
    {
        m_service.terminate();
        // Ten seconds to end by itself, then it is killed. The last wait makes sure the process is
        // gone before startService() may start it again; it returns at once if it has already
        // ended.
        if (!m_service.waitForFinished(10000))
            m_service.kill();
        m_service.waitForFinished();
    }

    // Through the terminal tool, as a person would.
    int broadcast(const QStringList &args)
    {
        QProcess push;
        // The tool is given the service's own data directory, the one in which the service keeps
        // its push-secret file.
        push.start(QStringLiteral(PUSH_TOOL_BINARY),
                   QStringList{QStringLiteral("--service"), QStringLiteral("http://127.0.0.1:%1").arg(m_port),
                               QStringLiteral("--data-dir"), m_dir.filePath(QStringLiteral("service"))}
                       + args);
        // Blocks without running this program's event loop, so whatever the message sets off here
        // is handled in a later QTRY or qWait. A tool that does not start or finish in time gives
        // -1, which no caller takes for success.
        if (!push.waitForFinished(10000))
            return -1;
        return push.exitCode();
    }

    int broadcast(const QString &title, const QString &type = {}, const QString &slug = {})
    {
        // The body carries angle brackets and an ampersand so that shownOnTheDesktop() can check
        // their escaping. An empty type or slug leaves its option out altogether.
        QStringList args{QStringLiteral("--title"), title, QStringLiteral("--body"), QStringLiteral("a <b> & c")};
        if (!type.isEmpty())
            args << QStringLiteral("--target-type") << type;
        if (!slug.isEmpty())
            args << QStringLiteral("--target-slug") << slug;
        return broadcast(args);
    }

    bool waitConnected()
    {
        // Runs the event loop while waiting, which the channel needs to connect at all.
        return QTest::qWaitFor([] { return PushService::instance().channel().connected(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(startService());
        QVERIFY(m_relay.listen());
        // API calls go straight to the service; only the event stream below is led through the
        // relay, so cutting it does not disturb them.
        ApiClient::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_port)));
        m_notifications = std::make_unique<NotificationServer>(QStringLiteral("stand-in"));
        QVERIFY(m_notifications->start());

        PushService &push = PushService::instance();
        push.setTopicUrl(PushService::topicUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(m_relay.port()))));
        // Short delays keep the reconnecting cases quick: 50, 100, 200, then 400 ms for each
        // further attempt.
        push.channel().setTiming({.firstRetryMs = 50, .maxRetryMs = 400, .silenceMs = 5000});
        // Records the item instead of opening a view.
        push.setOpener([this](const MediaItem &item) { m_opened << item; });
        // Each case sends a few messages, spread out: only floodsAreFolded lets them fold.
        push.setBurstWindow(std::chrono::milliseconds(1));
        // Start-up waits for this: it must be finished without the event loop ever running.
        auto task = push.initialize();
        QVERIFY(task.isReady());
        QVERIFY(waitConnected());
    }

    void cleanupTestCase()
    {
        // The channel stops first, or it would start reconnecting to a service that is being shut
        // down.
        PushService::instance().channel().stop();
        stopService();
    }

    // The stream's format, arriving in pieces split anywhere.
    void parser_data()
    {
        using Events = QList<SseParser::Event>;
        // The pieces are fed one by one; "events" is what all of them together must yield, and
        // "lastId" the id remembered at the end.
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<Events>("events");
        QTest::addColumn<QString>("lastId");
        // The type an event gets when the stream names none.
        const QString m = QStringLiteral("message");
        QTest::newRow("one event") << QList<QByteArray>{"id: s.1\nevent: message\ndata: {}\n\n"}
                                   << Events{{QStringLiteral("s.1"), m, "{}"}} << QStringLiteral("s.1");
        // Field names, values and the closing blank line are all torn apart; joined again they
        // read as id s.2 with data a.
        QTest::newRow("split everywhere") << QList<QByteArray>{"i", "d: s.", "2\nda", "ta: a\n", "\n"}
                                          << Events{{QStringLiteral("s.2"), m, "a"}} << QStringLiteral("s.2");
        // CR at the end of one piece and LF at the start of the next are a single line end.
        QTest::newRow("CRLF split between CR and LF") << QList<QByteArray>{"data: x\r", "\n\r", "\n"}
                                                      << Events{{QString(), m, "x"}} << QString();
        // The last piece gives the parser a byte after the final CR, which settles that no LF
        // belongs to it.
        QTest::newRow("CR alone ends lines") << QList<QByteArray>{"data: x\r\rdata: y\r\r", ": next\n"}
                                             << Events{{QString(), m, "x"}, {QString(), m, "y"}} << QString();
        QTest::newRow("comments and retry ignored") << QList<QByteArray>{"retry: 5\n: connected\n\n: ping\n\n"} << Events{} << QString();
        // One space after the colon is dropped if present, so both forms give a bare value, and a
        // newline joins the two.
        QTest::newRow("data lines join") << QList<QByteArray>{"data: a\ndata:b\n\n"}
                                         << Events{{QString(), m, "a\nb"}} << QString();
        QTest::newRow("event type") << QList<QByteArray>{"event: other\ndata: z\n\n"}
                                    << Events{{QString(), QStringLiteral("other"), "z"}} << QString();
        QTest::newRow("no blank line yet") << QList<QByteArray>{"data: a\n"} << Events{} << QString();
        // An id counts even when its block yields no event, so a reconnect can resume from it.
        QTest::newRow("id without data is kept") << QList<QByteArray>{"id: s.9\n\n"} << Events{} << QStringLiteral("s.9");
        // The mark's three bytes are split over two pieces. The literal is broken after BF because
        // the letters d and a are hex digits and would otherwise be read as part of the escape.
        QTest::newRow("byte order mark") << QList<QByteArray>{"\xEF\xBB", "\xBF" "data: a\n\n"}
                                         << Events{{QString(), m, "a"}} << QString();
    }
    void parser()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<SseParser::Event>, events);
        QFETCH(QString, lastId);
        SseParser parser;
        QList<SseParser::Event> got;
        for (const QByteArray &piece : pieces) {
            // Starts as false, so feed() has to report success itself for each piece.
            bool ok = false;
            got += parser.feed(piece, &ok);
            QVERIFY(ok);
        }
        QCOMPARE(got, events);
        QCOMPARE(parser.lastEventId(), lastId);
    }

    // A line that never ends cannot grow without bound.
    void parserLimit()
    {
        SseParser parser;
        bool ok = true;
        // Up to 100 times 4096 bytes, 409600 in all, without a line end; the parser must refuse
        // before that is used up, and the loop stops at its first refusal.
        for (int i = 0; i < 100 && ok; ++i)
            parser.feed(QByteArray(4096, 'a'), &ok);
        QVERIFY(!ok);
    }

    void messages()
    {
        const PushMessage full = PushMessage::fromJson(
            R"({"notification":{"title":"T","body":"B"},"data":{"target_type":"series","target_slug":"abc","n":1}})", QStringLiteral("x"));
        QVERIFY(full.notification);
        QCOMPARE(full.notification->title, QStringLiteral("T"));
        QCOMPARE(full.data.value(QStringLiteral("target_slug")).toString(), QStringLiteral("abc"));
        // The number keeps its integer type and is not turned into text, which matters to the
        // target check: a numeric slug opens nothing.
        QCOMPARE(full.data.value(QStringLiteral("n")).typeId(), QMetaType::LongLong);
        QVERIFY(!PushMessage::fromJson(R"({"data":{}})", {}).notification);
        // In turn: an array at the top, a notification that is no object, data that is no object,
        // and JSON that breaks off.
        for (const char *bad : {"[]", "{\"notification\":1}", "{\"data\":[1]}", "{"})
            QVERIFY_THROWS_EXCEPTION(std::exception, PushMessage::fromJson(bad, {}));
    }

    void payloads()
    {
        // A null argument leaves the key out, which is not the same as storing an empty text.
        const auto data = [](const char *type, const char *slug) {
            QVariantMap d;
            if (type)
                d.insert(QStringLiteral("target_type"), QString::fromUtf8(type));
            if (slug)
                d.insert(QStringLiteral("target_slug"), QString::fromUtf8(slug));
            return d;
        };
        QCOMPARE(PushService::payloadFrom(data("series", "abc")), QStringLiteral("series|abc"));
        QCOMPARE(PushService::payloadFrom(data(nullptr, nullptr)), QStringLiteral("|"));
        QCOMPARE(PushService::payloadFrom(data("movie", nullptr)), QStringLiteral("movie|"));
        // Splits at the first bar only, so a slug may contain bars itself: "series|a|b" gives type
        // series and slug a|b.
        QCOMPARE(PushService::dataFromPayload(QStringLiteral("series|a|b")), data("series", "a|b"));
        // The query and the trailing slash of the base address must not end up in the topic's
        // address.
        QCOMPARE(PushService::topicUrl(QUrl(QStringLiteral("https://h.example/api/v1/?x=1"))),
                 QUrl(QStringLiteral("https://h.example/api/v1/push/topics/all/events")));
    }

    void retryDelays()
    {
        const PushChannel::Timing t{.firstRetryMs = 1000, .maxRetryMs = 60000, .silenceMs = 45000};
        // Doubles from 1000 until the cap: 32000 would become 64000, which is over 60000 and is
        // held there.
        const QList<int> expected{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(PushChannel::retryDelayMs(i, t), expected[i]);
        // Doubling a million times would overflow an int, so the cap has to hold for huge attempt
        // numbers too.
        QCOMPARE(PushChannel::retryDelayMs(1000000, t), 60000);
    }

    // Which data opens what: a text type and a non-empty text slug; only "series" is a series.
    void targets_data()
    {
        QTest::addColumn<QVariantMap>("data");
        // Kind and slug the fetcher must be asked for, as "series:abc"; empty when the data must
        // not lead to a fetch.
        QTest::addColumn<QString>("fetched");
        const QString t = QStringLiteral("target_type"), s = QStringLiteral("target_slug");
        QTest::newRow("series") << QVariantMap{{t, QStringLiteral("series")}, {s, QStringLiteral("abc")}} << QStringLiteral("series:abc");
        QTest::newRow("movie") << QVariantMap{{t, QStringLiteral("movie")}, {s, QStringLiteral("m")}} << QStringLiteral("movie:m");
        QTest::newRow("episode is a movie") << QVariantMap{{t, QStringLiteral("episode")}, {s, QStringLiteral("e")}} << QStringLiteral("movie:e");
        QTest::newRow("no type") << QVariantMap{{s, QStringLiteral("x")}} << QString();
        QTest::newRow("empty slug") << QVariantMap{{t, QStringLiteral("movie")}, {s, QString()}} << QString();
        QTest::newRow("numeric slug") << QVariantMap{{t, QStringLiteral("movie")}, {s, 5}} << QString();
        QTest::newRow("numeric type") << QVariantMap{{t, 1}, {s, QStringLiteral("x")}} << QString();
    }
    void targets()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, fetched);
        PushService &push = PushService::instance();
        QStringList asked;
        // This callback is itself a coroutine that uses captured references, so it and the list
        // must outlive the call. The await() below finishes before setFetcher(nullptr) lets the
        // callback go.
        push.setFetcher([&](bool series, QString slug) -> QCoro::Task<MediaItem> {
            asked << (series ? QStringLiteral("series:") : QStringLiteral("movie:")) + slug;
            co_return MediaItem();
        });
        m_opened.clear();
        await(push.handleTarget(data));
        // The stub has to go before the last step: it answers any slug with an item and would open
        // even a title that does not exist.
        push.setFetcher(nullptr);
        QCOMPARE(asked, fetched.isEmpty() ? QStringList() : QStringList{fetched});
        QCOMPARE(m_opened.size(), fetched.isEmpty() ? 0 : 1);

        // A title the service does not have opens nothing.
        await(push.handleTarget({{QStringLiteral("target_type"), QStringLiteral("movie")},
                                 {QStringLiteral("target_slug"), QStringLiteral("no-such-title")}}));
        // The same count as before, so the unknown title added nothing.
        QCOMPARE(m_opened.size(), fetched.isEmpty() ? 0 : 1);
    }

    // A message with a notification part reaches the desktop as plain text; a data-only one shows nothing.
    void shownOnTheDesktop()
    {
        QVERIFY(waitConnected());
        QSignalSpy shown(&PushService::instance(), &PushService::notificationShown);
        QCOMPARE(broadcast(QStringLiteral("first"), QStringLiteral("series"), QStringLiteral("abc")), 0);
        QCOMPARE(broadcast({QStringLiteral("--data-only"), QStringLiteral("--target-slug"), QStringLiteral("x")}), 0);
        QCOMPARE(broadcast(QStringLiteral("second")), 0);
        // Waits for the message sent last; the data-only one went out before it, so a total of two
        // then shows that it put nothing on the desktop.
        QTRY_COMPARE(m_notifications->countOf(QStringLiteral("second")), 1);
        QCOMPARE(m_notifications->countOf(QStringLiteral("first")), 1);
        // An absolute count: no case that runs before this one may show a notification.
        QCOMPARE(m_notifications->shown.size(), 2);
        const auto &first = m_notifications->shown.at(0);
        QCOMPARE(first.body, QStringLiteral("a &lt;b&gt; &amp; c"));
        // In the desktop notification protocol, "default" is the action sent when the notification
        // itself is clicked.
        QVERIFY(first.actions.contains(QStringLiteral("default")));
        QCOMPARE(shown.count(), 2);
        // The signal carries the target in the form payloadFrom() makes; without a target it is a
        // lone bar.
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("series|abc"));
        QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("|"));
    }

    // Cut at a character's boundary: the emoji straddling the limit goes whole, and the ellipsis takes its place.
    void longTextsArriveCut()
    {
        QVERIFY(waitConnected());
        // The emoji takes two UTF-16 units, so the length is 98 + 2 + 100 = 200. Keeping one half
        // of that pair would leave a broken character.
        const QString title = QString(98, u'a') + QStringLiteral("\U0001F600") + QString(100, u'b');
        QCOMPARE(title.size(), 200);   // the longest the service takes
        QCOMPARE(broadcast({QStringLiteral("--title"), title, QStringLiteral("--body"), QString(1000, u'c')}), 0);
        QTRY_COMPARE(m_notifications->countOf(QString(98, u'a') + QChar(0x2026)), 1);
        // The ellipsis counts towards the body's limit, so one letter fewer than the limit
        // remains.
        QCOMPARE(m_notifications->shown.last().body, QString(PushService::kMaxBodyChars - 1, u'c') + QChar(0x2026));
    }

    // A flood shows a few notifications and then one that counts the rest.
    void floodsAreFolded()
    {
        QVERIFY(waitConnected());
        // A window longer than the flood takes to send, however slow the machine; ended by hand once all is in.
        PushService::instance().setBurstWindow(std::chrono::seconds(120));
        // QCOMPARE returns from the function when it fails; the guard puts the short window back
        // in that case too, so the following cases are not folded.
        const auto restore = qScopeGuard([] { PushService::instance().setBurstWindow(std::chrono::milliseconds(1)); });
        int received = 0;
        // Counts messages as the channel hands them on, before folding, because folded ones never
        // appear as notifications of their own.
        const QMetaObject::Connection counting =
            connect(&PushService::instance().channel(), &PushChannel::received, this, [&] { ++received; });
        // The handler writes to a local variable, so it is disconnected before that goes out of
        // scope, early returns included.
        const auto stopCounting = qScopeGuard([counting] { disconnect(counting); });
        const qsizetype before = m_notifications->shown.size();
        constexpr int kSent = 9;
        for (int i = 0; i < kSent; ++i)
            QCOMPARE(broadcast(QStringLiteral("flood %1").arg(i)), 0);
        // All nine must be in before the window is shortened, otherwise the summary would count
        // too few.
        QTRY_COMPARE_WITH_TIMEOUT(received, kSent, 15000);
        PushService::instance().setBurstWindow(std::chrono::milliseconds(1));
        // Built from the same translation key and number format as the program uses, with the
        // count being what remains of the nine after the first kBurst.
        const QString summary = Localization::format(Localization::translate(QStringLiteral("notifications.more")),
                                                     {{QStringLiteral("count"), Localization::formatInteger(kSent - PushService::kBurst)}});
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications->countOf(summary), 1, 15000);
        // Measured from "before", since earlier cases have already left notifications in the
        // record.
        QCOMPARE(m_notifications->shown.size() - before, PushService::kBurst + 1);
        for (int i = 0; i < PushService::kBurst; ++i)
            QCOMPARE(m_notifications->shown.at(before + i).summary, QStringLiteral("flood %1").arg(i));
    }

    // A click on our notification opens its title; the same signal from anyone but the server opens nothing.
    void clickOpensTheTitle()
    {
        const QList<MediaItem> movies = await(CatalogRepository::instance().moviesPage(1));
        QVERIFY(!movies.isEmpty());
        // A slug the service really has, so that the lookup after the click succeeds.
        const QString slug = movies.first().slug();
        QCOMPARE(broadcast(QStringLiteral("film"), QStringLiteral("movie"), slug), 0);
        QTRY_COMPARE(m_notifications->countOf(QStringLiteral("film")), 1);
        const uint id = m_notifications->shown.last().id;
        m_opened.clear();

        // A second connection has its own unique bus name, so its signal carries the right id but
        // not the server's name as sender.
        QDBusConnection rogue = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("rogue"));
        m_notifications->click(id, rogue);
        // The opposite case: the true sender, with an id that is not this notification's.
        m_notifications->click(id + 1000);
        // There is no event to wait for when nothing should happen, so the test allows a fixed
        // time for a wrong opening to show.
        QTest::qWait(300);
        QVERIFY(m_opened.isEmpty());

        m_notifications->click(id);
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().slug(), slug);
        // Once opened, the notification is spent.
        m_notifications->click(id);
        QTest::qWait(300);
        QCOMPARE(m_opened.size(), 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("rogue"));
    }

    // The stream dropping, then the service restarting: later messages arrive, each once, and nothing twice.
    void reconnectsWithoutDuplicates()
    {
        QVERIFY(waitConnected());
        QCOMPARE(broadcast(QStringLiteral("before the cut")), 0);
        QTRY_COMPARE(m_notifications->countOf(QStringLiteral("before the cut")), 1);

        // Cut off, and kept off while a message goes out: it is fetched on the way back.
        m_relay.open = false;
        // The relay is shut before it is cut; the other way round, the first retry after 50 ms
        // could slip in again.
        m_relay.cut();
        QTRY_VERIFY(!PushService::instance().channel().connected());
        // Goes directly to the service's port, so it is accepted although the stream is down.
        QCOMPARE(broadcast(QStringLiteral("while cut off")), 0);
        // Long enough for several refused retries at 50, 100 and 200 ms, so the absence checked
        // next is not just a matter of waiting too little.
        QTest::qWait(500);
        QCOMPARE(m_notifications->countOf(QStringLiteral("while cut off")), 0);
        m_relay.open = true;
        QVERIFY(waitConnected());
        QTRY_COMPARE(m_notifications->countOf(QStringLiteral("while cut off")), 1);
        QCOMPARE(broadcast(QStringLiteral("after the cut")), 0);
        QTRY_COMPARE(m_notifications->countOf(QStringLiteral("after the cut")), 1);

        // The service goes away and comes back on the same port with the same data.
        stopService();
        // The loss must be noticed before the restart, or waitConnected() could still be answered
        // by the old connection.
        QTRY_VERIFY(!PushService::instance().channel().connected());
        QVERIFY(startService());
        QVERIFY(waitConnected());
        QCOMPARE(broadcast(QStringLiteral("after the restart")), 0);
        QTRY_COMPARE(m_notifications->countOf(QStringLiteral("after the restart")), 1);
        // Gives a repeated message time to show up before the final count.
        QTest::qWait(300);
        // The first three titles come from shownOnTheDesktop() and clickOpensTheTitle(), so this
        // case passes only after both have run.
        for (const char *title : {"first", "second", "film", "before the cut", "while cut off", "after the cut", "after the restart"})
            QCOMPARE(m_notifications->countOf(QString::fromUtf8(title)), 1);
    }

    // A stream that sends again what it already sent: each message is handed on once; a new stream starts over.
    void duplicatesAreDropped()
    {
        using lumora::test::FakeResponse;
        // A private service and channel, so that the scripted streams do not touch the shared
        // ones.
        lumora::test::FakeService service;
        // Builds one answer that opens with a comment, sends the given events and then ends, which
        // makes the channel reconnect for the next answer.
        const auto stream = [](const QList<QByteArray> &events) {
            QList<QByteArray> chunks{": connected\n\n"};
            for (const QByteArray &e : events)
                chunks << e;
            return FakeResponse().withHeader("Content-Type", "text/event-stream").withChunks(chunks, 20);
        };
        const QByteArray one = "id: s.1\ndata: {\"data\":{\"n\":\"1\"}}\n\n";
        const QByteArray two = "id: s.2\ndata: {\"data\":{\"n\":\"2\"}}\n\n";
        const QByteArray three = "id: s.3\ndata: {\"data\":{\"n\":\"3\"}}\n\n";
        // Another prefix before the dot marks a new stream, after which ids of the old one count
        // as unseen.
        const QByteArray fresh = "id: t.1\ndata: {\"data\":{\"n\":\"t1\"}}\n\n";
        service.once("GET", QStringLiteral("/events"), stream({one, two}));
        service.once("GET", QStringLiteral("/events"), stream({one, two, three}));
        service.once("GET", QStringLiteral("/events"), stream({fresh, one}));
        // Answers whatever comes after the three scripted streams, so no further events arrive
        // while the test checks.
        service.on("GET", QStringLiteral("/events"), FakeResponse::json("{}", 503));
        PushChannel channel;
        channel.setTiming({.firstRetryMs = 20, .maxRetryMs = 100, .silenceMs = 5000});
        QStringList got;
        connect(&channel, &PushChannel::received, this, [&](const PushMessage &m) { got << m.data.value(QStringLiteral("n")).toString(); });
        channel.start(service.url(QStringLiteral("/events")));
        // The second stream adds just 3, since s.1 and s.2 were already seen. The third begins
        // with t.1, which starts the count afresh, so s.1 is handed on a second time.
        QTRY_COMPARE(got, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("t1"), QStringLiteral("1")}));
        // The fourth request shows that the third stream has ended and the channel came back once
        // more.
        QVERIFY(service.waitForRequests(4));
        const auto requests = service.requests();
        // Nothing had been received before the first request, so there is no id to resume from;
        // the later ones name the last id of the stream before.
        QVERIFY(!requests.at(0).hasHeader("Last-Event-ID"));
        QCOMPARE(requests.at(1).header("Last-Event-ID"), QByteArray("s.2"));
        QCOMPARE(requests.at(2).header("Last-Event-ID"), QByteArray("s.3"));
        QCOMPARE(requests.at(0).header("Accept"), QByteArray("text/event-stream"));
        channel.stop();
    }

    // Only the holder of the service's secret can broadcast.
    void broadcastNeedsTheSecret()
    {
        QNetworkAccessManager manager;
        // No credentials at all, the right scheme with a wrong secret, and a wrong scheme.
        for (const QByteArray &auth : {QByteArray(), QByteArray("Bearer wrong"), QByteArray("Basic x")}) {
            QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/push/topics/all/messages").arg(m_port)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            if (!auth.isEmpty())
                request.setRawHeader("Authorization", auth);
            std::unique_ptr<QNetworkReply> reply(manager.post(request, R"({"notification":{"title":"forged","body":""}})"));
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        }
        QFile secret(m_dir.filePath(QStringLiteral("service/push-secret")));
        // None of the group and other bits may be set: only the file's owner can read or change
        // the secret.
        QCOMPARE(secret.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // A 401 alone would not show that the message was held back; this allows time for it to
        // reach the desktop.
        QTest::qWait(300);
        QCOMPARE(m_notifications->countOf(QStringLiteral("forged")), 0);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Created after the application object and destroyed before it, because the test's sockets and
    // process need one to exist.
    PushTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "push_test.moc"
