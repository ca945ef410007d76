// Links into the program and the hand-over between two starts of it, over a real local socket.
#include "core/deep_links.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

using namespace lu;

class DeepLinksTest : public QObject
{
    Q_OBJECT

    static QString uniqueName(const char *what)
    {
        return QStringLiteral("lumora-test-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
    }

    // The hand-over blocks as a second program would; it runs beside the event loop of the first.
    static InstanceChannel::HandOver handOverAside(const InstanceChannel &channel, const QStringList &links)
    {
        std::atomic<bool> finished = false;
        auto result = InstanceChannel::HandOver::nobody;
        std::thread aside([&] {
            result = channel.handOver(links, 3000);
            finished = true;
        });
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        aside.join();
        return result;
    }

private slots:
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("payment return") << "lumora://payment?status=paid&payment_id=12" << true;
        QTest::newRow("scheme in capitals") << "LUMORA://payment" << true;
        QTest::newRow("bare scheme") << "lumora:x" << true;
        QTest::newRow("web page") << "https://example.org/?status=paid" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("no scheme") << "payment?status=paid" << false;
        QTest::newRow("space") << "lumora://pay ment" << false;
        QTest::newRow("control character") << QStringLiteral("lumora://payment?status=%1paid").arg(QChar(1)) << false;
        QTest::newRow("at the length limit") << QStringLiteral("lumora:") + QString(4096 - 7, QLatin1Char('a')) << true;
        QTest::newRow("over the length limit") << QStringLiteral("lumora:") + QString(4096 - 6, QLatin1Char('a')) << false;
        QTest::newRow("empty") << QString() << false;
    }
    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(DeepLinks::accept(text).isValid(), ok);
        QSignalSpy received(&DeepLinks::instance(), &DeepLinks::linkReceived);
        DeepLinks::instance().deliver(text);
        QCOMPARE(received.size(), ok ? 1 : 0);
    }

    void linksInArguments()
    {
        const QStringList args{QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:1/api/v1"),
                               QStringLiteral("Lumora://payment?status=paid"), QStringLiteral("lumora-not-a-link"),
                               QStringLiteral("https://example.org")};
        QCOMPARE(DeepLinks::linksIn(args), QStringList{QStringLiteral("Lumora://payment?status=paid")});
    }

    // The first program listens; a second hands over its links, which arrive whole and in order, and the first
    // is asked to come to the front.
    void secondStartHandsOver()
    {
        InstanceChannel first(uniqueName("handover"));
        InstanceChannel second(uniqueName("handover"));
        QCOMPARE(handOverAside(second, {}), InstanceChannel::HandOver::nobody);   // nobody listens yet
        QVERIFY(first.listen());
        // Only this user may connect, and the folder is not shared either.
        const QFileInfo socket(first.serverPath());
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(socket.absolutePath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());

        QSignalSpy activated(&first, &InstanceChannel::activateRequested);
        QSignalSpy links(&first, &InstanceChannel::linksReceived);
        const QStringList sent{QStringLiteral("lumora://payment?status=paid&payment_id=3"),
                               QStringLiteral("lumora://b?x=%0A")};
        QCOMPARE(handOverAside(second, sent), InstanceChannel::HandOver::taken);
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.constFirst().constFirst().toStringList(), sent);

        // Without links: only to the front.
        QCOMPARE(handOverAside(second, {}), InstanceChannel::HandOver::taken);
        QTRY_COMPARE(activated.size(), 2);
        QCOMPARE(links.size(), 1);
        // A second listener on the same profile is refused while the first runs.
        QVERIFY(!second.listen());
    }

    // A socket left by a program that crashed does not keep the next start from listening.
    void staleSocketIsReplaced()
    {
        const QString name = uniqueName("stale");
        QString path;
        {
            InstanceChannel crashed(name);
            path = crashed.serverPath();
            QLocalServer::removeServer(path);
            // A plain file where the socket was, as a killed program leaves it.
            QFile leftover(path);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        InstanceChannel next(name);
        QVERIFY(next.listen());
        QVERIFY(QFileInfo(path).exists());
    }

    // A peer that sends too much or never finishes is cut off; the channel keeps serving the next one.
    void oversizedMessageIsCutOff()
    {
        InstanceChannel first(uniqueName("flood"));
        QVERIFY(first.listen());
        QSignalSpy links(&first, &InstanceChannel::linksReceived);
        QLocalSocket flood;
        flood.connectToServer(first.serverPath());
        QVERIFY(flood.waitForConnected(2000));
        const QByteArray line = "link lumora://" + QByteArray(1000, 'a') + '\n';
        for (int i = 0; i < 40 && flood.state() == QLocalSocket::ConnectedState; ++i) {
            flood.write(line);
            flood.flush();
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(flood.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(links.size(), 0);

        InstanceChannel second(uniqueName("flood"));
        QCOMPARE(handOverAside(second, {QStringLiteral("lumora://ok")}), InstanceChannel::HandOver::taken);
        QTRY_COMPARE(links.size(), 1);
    }

    void idlePeerIsDropped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("silent") << QByteArray();
        QTest::newRow("half a message") << QByteArray("activate\nlink lumora://a\n");
    }

    // A peer that never finishes a message does not keep its socket; the channel serves the next one.
    void idlePeerIsDropped()
    {
        QFETCH(QByteArray, sent);
        InstanceChannel first(uniqueName("idle"));
        first.setIdleTimeout(300);
        QVERIFY(first.listen());
        QSignalSpy activated(&first, &InstanceChannel::activateRequested);
        QLocalSocket idle;
        idle.connectToServer(first.serverPath());
        QVERIFY(idle.waitForConnected(2000));
        idle.write(sent);
        idle.flush();
        QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(activated.size(), 0);

        InstanceChannel second(uniqueName("idle"));
        QCOMPARE(handOverAside(second, {}), InstanceChannel::HandOver::taken);
        QTRY_COMPARE(activated.size(), 1);
    }

    // Something holds the profile's socket and accepts, but never answers: the second start must not take that
    // for "nobody runs" and start a second program on the same profile.
    void hungFirstInstanceIsNotNobody()
    {
        InstanceChannel second(uniqueName("hung"));
        QLocalServer::removeServer(second.serverPath());
        QLocalServer hung;
        QVERIFY(hung.listen(second.serverPath()));
        QCOMPARE(handOverAside(second, {QStringLiteral("lumora://x")}), InstanceChannel::HandOver::unanswered);
        QVERIFY(!second.listen());
    }
};

QTEST_GUILESS_MAIN(DeepLinksTest)
#include "deep_links_test.moc"
