// A person without a subscription buys one: the real program against the real demo service, in the Persian
// interface. The gateway page opens in the "browser" (a stand-in that notes the address), is completed as a browser
// would post its form, and the gateway's link back reaches the open window through a second start of the program.
#include "e2e_support.h"

#include "core/token_store.h"
#include "await.h"

#include <QRegularExpression>
#include <QTest>

using namespace lumora::e2e;
using lumora::test::await;

class PaymentE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QString m_token;

    int paidPayments()
    {
        auto [status, list] = m_run.request("GET", QStringLiteral("/payments"), {}, m_token);
        int paid = 0;
        if (status == 200)
            for (const auto &p : list.at("data").as_array())
                paid += p.at("status") == "paid" ? 1 : 0;
        return paid;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        m_token = m_run.startSignedIn("free@lumora.local");
        QVERIFY2(!m_token.isEmpty(), m_run.why.constData());

        // The gateway page goes to a stand-in browser that notes it.
        QVERIFY(m_run.useBrowserStandIn());
        m_run.client.setProcessChannelMode(QProcess::MergedChannels);
    }

    void cleanupTestCase()
    {
        await(lu::TokenStore::instance().remove());
    }

    void buysAPlan()
    {
        QCOMPARE(paidPayments(), 0);
        // The first plan on sale, by its name in the client's language.
        auto [plansStatus, plans] = m_run.request("GET", QStringLiteral("/plans"));
        QCOMPARE(plansStatus, 200);
        const QString plan = QString::fromUtf8(plans.at("data").as_array().at(0).at("name").as_string().c_str());
        QVERIFY(m_run.startClient());

        // The account tab, its offer to subscribe, then the plans page and the first plan's button.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:nav.account")}), "the account tab");
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:subscription.subscribe")}), "the offer on the account page");
        m_run.keep(QStringLiteral("account-free"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("~") + plan}), "the plans with their buttons");
        m_run.keep(QStringLiteral("plans"));
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("~") + plan}), "the first plan's button");

        // The gateway's page went to the browser.
        QString gateway;
        QTRY_VERIFY_WITH_TIMEOUT(!(gateway = m_run.browserOpened()).isEmpty(), 15000);
        QVERIFY2(gateway.startsWith(m_run.base.section(QStringLiteral("/api/"), 0, 0) + QStringLiteral("/gateway/")),
                 qPrintable(gateway));

        // As a browser: the page's pay form, posted; its answer sends the person back with a link.
        const QString page = output(QStringLiteral("curl"), {QStringLiteral("-s"), gateway});
        const QRegularExpression form(QStringLiteral("action=\"([^\"]+/pay)\""));
        const auto action = form.match(page);
        QVERIFY2(action.hasMatch(), qPrintable(page));
        const QString origin = gateway.section(QLatin1Char('/'), 0, 2);
        const QString headers = output(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"),
                                                             QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                             QStringLiteral("-d"), QString(), origin + action.captured(1)});
        const auto location = QRegularExpression(QStringLiteral("(?im)^location: (\\S+)")).match(headers);
        QVERIFY2(location.hasMatch(), qPrintable(headers));
        const QString link = location.captured(1);
        QVERIFY2(link.startsWith(QLatin1String("lumora://payment?status=paid")), qPrintable(link));

        // The link, through a second start of the program: it leaves at once, and the open window gets it.
        QProcess second;
        second.setProcessEnvironment(m_run.client.processEnvironment());
        second.start(QStringLiteral(LUMORA_PROGRAM), {link});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("first-frame"));
        QTRY_VERIFY_WITH_TIMEOUT(m_run.client.peek(1 << 24).contains("link received: lumora://payment"), 10000);

        // Confirmed with the service: the message, and the current plan on top of the page.
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:subscription.payment_success"), QStringLiteral("15")}),
                 "the success message");
        m_run.keep(QStringLiteral("paid"));
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("~key:subscription.current_plan")}), "the current plan's card");
        QCOMPARE(paidPayments(), 1);

        // The history: back to the account (now with the current plan), then its paid row.
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:common.back")}), "the way back");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:profile.transactions")}), "the account page");
        m_run.keep(QStringLiteral("account-subscribed"));
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:profile.transactions")}), "the history entry");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("~key:profile.status.paid")}), "the paid row in the history");
        m_run.keep(QStringLiteral("history"));
        const QString log = QString::fromUtf8(m_run.client.peek(1 << 24));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")) && !log.contains(QStringLiteral("ReferenceError")),
                 qPrintable(log.right(3000)));
    }
};

QTEST_GUILESS_MAIN(PaymentE2eTest)
#include "payment_e2e_test.moc"
