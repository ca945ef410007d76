// A signed-in person hears from the service: a message broadcast from a terminal reaches the desktop while the
// program runs (a stand-in notification server on the test's session bus records it and sends the click), the click
// opens the film, the bell opens the notifications page, and the account page opens the support tickets.
#include "e2e_support.h"

#include "core/token_store.h"
#include "await.h"
#include "notification_server.h"

#include <QTest>

using namespace lumora::e2e;
using lumora::test::await;
using lumora::test::NotificationServer;

class MessagesE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;
    NotificationServer m_notifications;

    int push(const QStringList &args)
    {
        QProcess tool;
        tool.start(QStringLiteral(PUSH_TOOL_BINARY),
                   QStringList{QStringLiteral("--service"), m_run.base.section(QStringLiteral("/api/"), 0, 0),
                               QStringLiteral("--data-dir"), m_run.dir.filePath(QStringLiteral("service"))}
                       + args);
        tool.waitForFinished(20000);
        return tool.exitCode();
    }

    bool logged(const QByteArray &text) { return m_run.client.peek(1 << 24).contains(text); }
    int logCount(const QByteArray &text) { return int(m_run.client.peek(1 << 24).count(text)); }

    qint64 unread()
    {
        auto [status, answer] = m_run.request("GET", QStringLiteral("/me/notifications"), {}, m_token);
        return status == 200 ? answer.at("unread").as_int64() : -1;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        m_token = m_run.startSignedIn();
        QVERIFY2(!m_token.isEmpty(), m_run.why.constData());
        QVERIFY(m_notifications.start());
        m_run.client.setProcessChannelMode(QProcess::MergedChannels);
    }

    void cleanupTestCase() { await(lu::TokenStore::instance().remove()); }

    void hearsFromTheService()
    {
        auto [status, movies] = m_run.request("GET", QStringLiteral("/movies?page=1"));
        QCOMPARE(status, 200);
        const auto &first = movies.at("data").as_array().at(0).as_object();
        const QString slug = QString::fromUtf8(first.at("slug").as_string().c_str());

        QVERIFY(m_run.startClient());
        QTRY_VERIFY_WITH_TIMEOUT(logged("the push stream is open"), 15000);

        // From a terminal: a message with a notification, then one with data only.
        QCOMPARE(push({QStringLiteral("--title"), QStringLiteral("فیلم تازه در لومورا"), QStringLiteral("--body"),
                       QStringLiteral("همین حالا تماشا کنید."), QStringLiteral("--target-type"), QStringLiteral("movie"),
                       QStringLiteral("--target-slug"), slug}),
                 0);
        QCOMPARE(push({QStringLiteral("--data-only"), QStringLiteral("--target-type"), QStringLiteral("movie"),
                       QStringLiteral("--target-slug"), slug}),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications.shown.size(), 1, 10000);
        QCOMPARE(m_notifications.shown.first().summary, QStringLiteral("فیلم تازه در لومورا"));
        // The client's own mark that it handled the data-only one, showing nothing.
        QTRY_VERIFY_WITH_TIMEOUT(logged("a data-only push message arrived"), 10000);
        QCOMPARE(m_notifications.shown.size(), 1);

        // The click opens the film's page over the home.
        const int detailsBefore = logCount("\"detail\"");
        m_notifications.click(m_notifications.shown.first().id);
        QTRY_VERIFY_WITH_TIMEOUT(logCount("\"detail\"") > detailsBefore, 10000);
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:library.favorites")}), "the film's page");
        m_run.keep(QStringLiteral("push-opened"));

        // Back home; the bell opens the notifications, the unread ones saying so.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:common.back")}), "back home");
        QVERIFY(unread() > 0);
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:notifications.title")}), "the bell");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("~key:notifications.unread")}), "an unread notification");
        m_run.keep(QStringLiteral("notifications"));
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:notifications.mark_all")}), "mark all read");
        QTRY_COMPARE_WITH_TIMEOUT(unread(), 0, 10000);
        QVERIFY2(a11y({QStringLiteral("count"), QStringLiteral("~key:notifications.unread"), QStringLiteral("0")}),
                 "none unread on screen");
        m_run.keep(QStringLiteral("notifications-read"));

        // The account tab, its support entry, the list and one thread.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:common.back")}), "back home");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.account")}), "the account tab");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:tickets.title")}), "the support entry");
        QTRY_VERIFY_WITH_TIMEOUT(logged("\"tickets\""), 10000);
        auto [listed, tickets] = m_run.request("GET", QStringLiteral("/me/tickets"), {}, m_token);
        QCOMPARE(listed, 200);
        const QString subject = QString::fromUtf8(tickets.at("data").as_array().at(0).at("subject").as_string().c_str());
        QVERIFY2(a11y({QStringLiteral("wait"), subject}), "the ticket list");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:tickets.new")}), "the new ticket button");
        m_run.keep(QStringLiteral("tickets"));
        QVERIFY2(a11y({QStringLiteral("press"), subject}), "the first ticket, by its subject");
        QTRY_VERIFY_WITH_TIMEOUT(logged("\"ticket\""), 10000);
        m_run.keep(QStringLiteral("ticket-thread"));

        const QString log = QString::fromUtf8(m_run.client.peek(1 << 24));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")) && !log.contains(QStringLiteral("ReferenceError")),
                 qPrintable(log.right(3000)));
    }
};

QTEST_GUILESS_MAIN(MessagesE2eTest)
#include "messages_e2e_test.moc"
