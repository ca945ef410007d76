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

namespace {

constexpr QRgb kSuccessGreen = 0x2E7D32;
constexpr QRgb kSurface = 0x15151D;

} // namespace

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
        QVERIFY(m_run.dir.isValid());
        QVERIFY2(m_run.startDemoService(),
                 m_run.service.readAllStandardError().constData());
        m_token = m_run.signIn("free@lumora.local");
        QVERIFY(!m_token.isEmpty());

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
        QVERIFY(m_run.startClient());
        QTest::qWait(2000);

        // The account tab (right to left: the left-most), its offer card with the red button.
        click({128, 685});
        QRect offer;
        QVERIFY2(m_run.waitForScreen(QStringLiteral("account"), [&](const QImage &image) {
                     offer = redBox(image, QRect(280, 150, 740, 130));
                     return offer.width() > 60 && offer.width() < 300 && offer.height() > 25;
                 }),
                 "the offer on the account page");
        m_run.keep(QStringLiteral("account-free"));
        click(offer.center());

        // The plans: the first card's full-width button.
        QRect subscribe;
        QVERIFY2(m_run.waitForScreen(QStringLiteral("plans"), [&](const QImage &image) {
                     subscribe = redBox(image, QRect(280, 250, 740, 150));
                     return subscribe.width() > 600 && subscribe.height() > 30;
                 }),
                 "the plans with their buttons");
        m_run.keep(QStringLiteral("plans"));
        click(subscribe.center());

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

        // Confirmed with the service: the green message, and the current plan on top of the page.
        QVERIFY2(m_run.waitForScreen(QStringLiteral("success"), [](const QImage &image) {
                     const QRect message = colourBox(image, QRect(200, 500, 880, 220), kSuccessGreen);
                     return message.width() > 250 && message.height() > 30;
                 }, 15000),
                 "the success message");
        m_run.keep(QStringLiteral("paid"));
        QVERIFY2(m_run.waitForScreen(QStringLiteral("active"), [](const QImage &image) {
                     const QRect card = colourBox(image, QRect(280, 60, 740, 120), kBrandRed);
                     return card.height() > 40;
                 }),
                 "the current plan's card");
        QCOMPARE(paidPayments(), 1);

        // The history: back to the account (now with the current plan), then its history row.
        key(QStringLiteral("Escape"));
        QTest::qWait(1500);
        m_run.keep(QStringLiteral("account-subscribed"));
        click({640, 438});
        QVERIFY2(m_run.waitForScreen(QStringLiteral("history"), [](const QImage &image) {
                     // One row's card where the current plan was, and no red card any more.
                     const QRect row = colourBox(image, QRect(280, 70, 740, 100), kSurface);
                     return row.width() > 600 && row.height() > 50 && redBox(image, QRect(0, 60, 1280, 200)).isEmpty();
                 }),
                 "the paid row in the history");
        m_run.keep(QStringLiteral("history"));
        const QString log = QString::fromUtf8(m_run.client.peek(1 << 24));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")) && !log.contains(QStringLiteral("ReferenceError")),
                 qPrintable(log.right(3000)));
    }
};

QTEST_GUILESS_MAIN(PaymentE2eTest)
#include "payment_e2e_test.moc"
