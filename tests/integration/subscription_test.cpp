// Plans, purchases and payments against a loopback service: reading the records, starting a purchase, following it
// on a clock the test turns, and finishing it once from a status check, a link or the return to the program.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/deep_links.h"
#include "core/floating_messages.h"
#include "core/holders.h"
#include "core/localization.h"
#include "core/secure_store.h"
#include "core/signal_wait.h"
#include "core/url_launcher.h"
#include "models/number_format.h"
#include "models/ticket.h"
#include "providers/auth_provider.h"
#include "providers/subscription_provider.h"
#include "screens/shell/main_shell_state.h"
#include "screens/subscription/subscription_screen_state.h"
#include "screens/shell/access_gate.h"
#include "await.h"
#include "fake_service.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

#include <boost/json/parse.hpp>


#include <memory>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

// Q_DECLARE_METATYPE specialises a template in Qt's own namespace, so it stays out here and not in
// the anonymous namespace below. The data tables need the metatype: rows hold whole answers, and
// lists of them, as column values.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Payment 7 ties the fixture together: the status checks below ask for /payments/7/status, and
// purchaseStarts() expects exactly this gateway address to reach the opener.
const QByteArray kIntent = "{\"payment_id\":7,\"redirect_url\":\"https://pay.example.org/gateway/abc\"}";
const QByteArray kLogin = R"({"token":"tk","user":{"id":1,"name":"Sara","email":"s@example.com"}})";
// The same user as in kLogin, so refreshing the account after a payment does not change who is
// signed in.
const QByteArray kMe = R"({"user":{"id":1,"name":"Sara","email":"s@example.com"}})";

// The value goes into the JSON unescaped, so it must be plain text without quotes: status("paid")
// gives {"payment_id":7,"status":"paid"}.
QByteArray status(const char *value) { return QByteArray(R"({"payment_id":7,"status":")") + value + "\"}"; }

// Ticks only when told to; pauses end at once unless held, and then when released.
class TestClock : public QObject, public PaymentClock
{
    Q_OBJECT
public:
    // Keeps the callback instead of starting a timer, so time passes only through tick(). A second
    // start replaces the callback of the first. The interval is kept just for the tests to
    // compare.
    void startTicks(int intervalMs, std::function<void()> tick) override
    {
        interval = intervalMs;
        m_tick = std::move(tick);
    }
    // The stored callback is also the running flag: clearing it makes ticking() false and turns
    // later calls of tick() into nothing.
    void stopTicks() override { m_tick = nullptr; }
    bool ticking() const override { return bool(m_tick); }
    // Notes the length of the pause first, so held pauses are listed too and a test can wait for
    // `waits` to grow to know that the page is inside one. With `hold` off nothing is awaited, and
    // a pause of 1000 ms costs no time.
    QCoro::Task<> wait(int ms) override
    {
        waits << ms;
        if (hold)
            co_await lu::signalled(this, &TestClock::released);
    }
    void tick()
    {
        // Calls a copy, because the callback may itself stop the clock, as the 61st tick of a
        // purchase does. stopTicks() would then destroy the function while it is still running.
        if (auto t = m_tick)
            t();
    }

    int interval = 0;
    // Read once, when a pause begins. Clearing it does not wake a pause already held: that takes
    // released() as well.
    bool hold = false;
    QList<int> waits;

signals:
    void released();

private:
    std::function<void()> m_tick;
};

} // namespace

// Each test gets a new service, program and clock from init(). The message display and the browser
// launcher are shared by the whole run, so they are hooked once in initTestCase() and write into
// the members below, which init() empties. Tests push a purchase forward with clock ticks, links
// or application state changes, then judge it by the requests the service saw, the messages shown
// and the addresses opened.
class SubscriptionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<LumoraApp> m_root;
    // Shared, so the fixture's own reference keeps the clock alive after a page is gone;
    // closedDuringEachWait() still emits released() at that point.
    std::shared_ptr<TestClock> m_clock;
    QList<QUrl> m_opened;
    // What the opener answers. init() does not reset it, so a test that turns it off has to turn
    // it on again itself.
    bool m_browserOpens = true;
    QStringList m_messages;
    // Filled by the same handler as m_messages, one entry for each message, so equal positions in
    // the two lists belong together.
    QList<QColor> m_colours;
    int m_signInPages = 0;

    // The same prefix as the base address given to ApiClient in init(). Recorded requests carry
    // the full path, so answers and counts must use it too.
    static QString api(const char *path) { return QStringLiteral("/api/v1") + QLatin1String(path); }

    // Counts from the start of the test, since init() makes a new service. The path must match
    // exactly: "/payments" counts neither "/payments/initiate" nor "/payments/7/status".
    int count(const QByteArray &method, const char *path) const
    {
        int n = 0;
        for (const FakeRequest &r : m_service->requests())
            n += r.method == method && r.path == api(path) ? 1 : 0;
        return n;
    }

    void signIn()
    {
        m_service->once("POST", api("/auth/login"), FakeResponse::json(kLogin));
        // A failed QVERIFY returns from this helper only. The test is marked as failed, but the
        // caller carries on without a session.
        QVERIFY(await(holder<AuthProvider>()->login(QStringLiteral("s@example.com"), QStringLiteral("pw"))).ok());
    }

    // The clock is set before the page is used, so a purchase never starts on real time. The
    // gate's first page only counts visits to sign in; it captures the fixture, which is why
    // cleanup() takes it out again.
    std::unique_ptr<SubscriptionScreenState> page()
    {
        auto state = std::make_unique<SubscriptionScreenState>();
        state->setClock(m_clock);
        AccessGate::instance().setPages([this] { ++m_signInPages; }, [] {});
        return state;
    }

    // Signed in, a purchase started and tracked.
    std::unique_ptr<SubscriptionScreenState> tracked()
    {
        signIn();
        m_service->once("POST", api("/payments/initiate"), FakeResponse::json(kIntent));
        auto state = page();
        state->subscribe(QStringLiteral("gold"));
        // subscribe() returns before the service has answered, so tracking has to be waited for.
        // QTRY_VERIFY would not compile here, as it returns without a value; on a timeout this
        // only warns, and the caller gets a page that tracks nothing.
        if (!QTest::qWaitFor([&] { return state->tracking(); }))
            qWarning("the purchase was not tracked");
        return state;
    }

    QString text(const char *key) const { return Localization::translate(QString::fromLatin1(key)); }

private slots:
    void initTestCase()
    {
        SecureStore::setDefaultService(QStringLiteral("lumora-test-subscription"));
        FloatingMessages::instance().setDisplayMs(0);
        // Copies every message as it appears. Tests can then compare the whole sequence, for
        // example "processing" followed by the outcome, and not just the message that is up at the
        // end.
        connect(&FloatingMessages::instance(), &FloatingMessages::shown, this, [this] {
            m_messages << FloatingMessages::instance().text();
            m_colours << FloatingMessages::instance().background();
        });
        // Stands in for the desktop: no browser starts, the address is noted, and the answer is
        // whatever m_browserOpens says. An empty m_opened therefore means that an address was
        // stopped before it got this far.
        UrlLauncher::instance().setOpener([this](const QUrl &url) {
            m_opened << url;
            return m_browserOpens;
        });
    }

    void init()
    {
        m_service = std::make_unique<FakeService>();
        // Must come before bootstrap(), which may already send requests, and again for each test,
        // because the address belongs to the service just created.
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        m_service->on("POST", api("/auth/logout"), FakeResponse::json("{}"));
        // Finishing a payment reloads the account and the history, so both have a standing answer
        // here. Tests that care about the content put their own in place.
        m_service->on("GET", api("/auth/me"), FakeResponse::json(kMe));
        m_service->on("GET", api("/payments"), FakeResponse::json(R"({"data":[]})"));
        m_root = std::make_unique<LumoraApp>();
        // bootstrap() may bring back a stored session. Signing out of it makes each test begin as
        // a visitor.
        await(holder<AuthProvider>()->bootstrap());
        if (holder<AuthProvider>()->isAuthenticated())
            await(holder<AuthProvider>()->logout());
        m_clock = std::make_shared<TestClock>();
        // Emptied after the sign-out above, so that nothing shown or opened while the program was
        // set up counts against the test.
        m_opened.clear();
        m_messages.clear();
        m_colours.clear();
        m_signInPages = 0;
    }

    void cleanup()
    {
        // The installed callbacks capture the fixture and the gate outlives the test, so they are
        // removed first. The sign-out then needs the provider, hence before m_root goes, and the
        // service, which stays up until the next init() replaces it.
        AccessGate::instance().setPages({}, {});
        if (holder<AuthProvider>()->isAuthenticated())
            await(holder<AuthProvider>()->logout());
        m_root.reset();
    }

    // Plans as the service sends them; one value of the wrong kind fails the whole list.
    void plans_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("features");
        // Every field is present, so no default applies. The amount is grouped in threes: 3990000
        // reads "3,990,000".
        QTest::newRow("whole plan")
            << QByteArray(R"({"data":[{"id":1,"name":"Gold","slug":"gold","description":"d","price":3990000,"currency":"USD","duration_days":90,"features":["HD","2 screens"]}]})")
            << true << "Gold" << qint64(3990000) << "3,990,000" << "USD" << 90 << QStringList{"HD", "2 screens"};
        // The fraction is cut off, not rounded: 1490000.75 becomes 1490000. A missing currency
        // reads as IRR and a missing duration as 30 days.
        QTest::newRow("fractional price, no currency")
            << QByteArray(R"({"data":[{"id":1,"name":"M","price":1490000.75}]})")
            << true << "M" << qint64(1490000) << "1,490,000" << "IRR" << 30 << QStringList{};
        QTest::newRow("nulls are defaults")
            << QByteArray(R"({"data":[{"id":1,"name":null,"price":null,"currency":null,"duration_days":null,"features":null}]})")
            << true << "" << qint64(0) << "0" << "IRR" << 30 << QStringList{};
        // Numbers and booleans in the features become their text, so 5 gives "5" and true gives
        // "true". A fractional duration is cut as well: 7.9 days are 7.
        QTest::newRow("features of other kinds as text")
            << QByteArray(R"({"data":[{"id":1,"duration_days":7.9,"features":["x",5,true]}]})")
            << true << "" << qint64(0) << "0" << "IRR" << 7 << QStringList{"x", "5", "true"};
        // The first plan is valid, yet it is not shown either: a single bad price rejects the
        // answer as a whole. In failing rows the columns after `ok` are placeholders, since
        // plans() returns before reading them.
        QTest::newRow("price as text fails the list")
            << QByteArray(R"({"data":[{"id":1,"name":"A"},{"id":2,"price":"100"}]})")
            << false << "" << qint64(0) << "" << "" << 0 << QStringList{};
        QTest::newRow("plan without id fails the list")
            << QByteArray(R"({"data":[{"name":"A"}]})") << false << "" << qint64(0) << "" << "" << 0 << QStringList{};
        QTest::newRow("features not a list fails the list")
            << QByteArray(R"({"data":[{"id":1,"features":"HD"}]})") << false << "" << qint64(0) << "" << "" << 0 << QStringList{};
    }
    void plans()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        m_service->on("GET", api("/plans"), FakeResponse::json(body));
        auto *provider = holder<SubscriptionProvider>();
        await(provider->loadPlans());
        QCOMPARE(provider->plansStatus()->failed(), !ok);
        if (!ok) {
            // No partial list: plans read before the broken one must not be left behind.
            QVERIFY(provider->plans().isEmpty());
            return;
        }
        const Plan plan = provider->plans().constLast();
        // QTEST compares with the row's column of that name directly, so the remaining columns
        // need no QFETCH.
        QTEST(plan.name(), "name");
        QTEST(plan.price(), "price");
        QTEST(plan.formattedPrice(), "formatted");
        QTEST(plan.currency(), "currency");
        QTEST(plan.durationDays(), "days");
        QTEST(plan.features(), "features");
    }

    // Known plans are not asked for again, unless the first answer failed or was empty, or the page forces it.
    void plansAreAskedForOnce()
    {
        auto *provider = holder<SubscriptionProvider>();
        // The two once() answers are used up in order before the standing one. The first load
        // fails, the second gets an empty list, the third gets plan A.
        m_service->once("GET", api("/plans"), FakeResponse::json("{}", 500));
        m_service->once("GET", api("/plans"), FakeResponse::json(R"({"data":[]})"));
        m_service->on("GET", api("/plans"), FakeResponse::json(R"({"data":[{"id":1,"name":"A"}]})"));
        await(provider->loadPlans());
        QVERIFY(provider->plansStatus()->failed());
        QCOMPARE(provider->plansStatus()->errorText(), QStringLiteral("Server error (500). Please try again."));
        await(provider->loadPlans());
        QVERIFY(!provider->plansStatus()->failed());
        await(provider->loadPlans());
        await(provider->loadPlans());
        // Four loads but three requests: the last found a plan already there and did not ask.
        QCOMPARE(count("GET", "/plans"), 3);
        QCOMPARE(provider->plans().size(), 1);
        // A failed forced reload keeps the plans it had.
        m_service->once("GET", api("/plans"), FakeResponse::json("{}", 503));
        // The forced load takes the 503 queued just above, so the count rises to 4 while the one
        // known plan stays.
        await(provider->loadPlans(true));
        QCOMPARE(provider->plans().size(), 1);
        QCOMPARE(count("GET", "/plans"), 4);
    }

    void transactions_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("date");
        // The payment date wins over the creation date: 2026/12/01, not 2026/11/30. The title is
        // the plan's name, not the gateway's.
        QTest::newRow("paid")
            << QByteArray(R"({"id":1,"amount":3990000,"currency":"IRR","gateway":"demo","status":"paid","paid_at":"2026-12-01T23:30:00+03:30","created_at":"2026-11-30T10:00:00Z","plan":{"name":"Gold"}})")
            << "Gold" << "paid" << "3,990,000" << "IRR" << "2026/12/01";
        // The plan is a string and not an object, so it gives no name and the title falls back to
        // the gateway in capitals. A missing status reads as pending, and 1500000.5 loses its
        // fraction.
        QTest::newRow("no status, no plan, no currency")
            << QByteArray(R"({"id":1,"amount":1500000.5,"gateway":"zarinpal","plan":"Gold","created_at":"2026-03-04T05:06:07Z"})")
            << "ZARINPAL" << "pending" << "1,500,000" << "IRR" << "2026/03/04";
        // With neither plan nor gateway the title is empty. An unfamiliar status such as
        // "refunded" is passed on as it came.
        QTest::newRow("paid_at null uses created_at")
            << QByteArray(R"({"id":1,"paid_at":null,"created_at":"2025-01-09T00:00:00Z","status":"refunded"})")
            << "" << "refunded" << "0" << "IRR" << "2025/01/09";
        QTest::newRow("no dates, unreadable date")
            << QByteArray(R"({"id":1,"paid_at":"yesterday","created_at":null})") << "" << "pending" << "0" << "IRR" << "";
    }
    void transactions()
    {
        QFETCH(QByteArray, element);
        signIn();
        m_service->on("GET", api("/payments"), FakeResponse::json("{\"data\":[" + element + "]}"));
        auto *provider = holder<SubscriptionProvider>();
        await(provider->loadTransactions());
        QCOMPARE(provider->transactions().size(), 1);
        const PaymentTransaction t = provider->transactions().constFirst();
        QTEST(t.title(), "title");
        QTEST(t.status(), "status");
        QTEST(t.formattedAmount(), "amount");
        QTEST(t.currency(), "currency");
        QTEST(t.dateText(), "date");

        // A list with a broken element, or a failure, keeps the old list and says nothing.
        m_service->once("GET", api("/payments"), FakeResponse::json(R"({"data":[{"id":"x"}]})"));
        // Queued in order: the first reload below gets the element whose id is text, the second
        // gets the server error.
        m_service->once("GET", api("/payments"), FakeResponse::json("{}", 500));
        await(provider->loadTransactions());
        await(provider->loadTransactions());
        QCOMPARE(provider->transactions().size(), 1);
        // Both flags must drop after a failure too, or the page would go on showing a load that
        // has ended.
        QVERIFY(!provider->transactionsStatus()->loading() && !provider->transactionsStatus()->refreshing());
        QVERIFY(m_messages.isEmpty());
    }

    // The payment history is the signed-in account's: it goes when the session ends, an answer for the old session
    // arriving late is dropped, and the next account sees only its own; a failed load is a failure, not "none".
    void paymentHistoryGoesWithTheSession()
    {
        // The test never asks for the first history itself. With the shell started, signing in has
        // to load it.
        MainShellState shell;
        shell.start();
        auto *provider = holder<SubscriptionProvider>();
        m_service->on("GET", api("/payments"), FakeResponse::json(R"({"data":[{"id":1,"amount":100,"status":"paid"}]})"));
        signIn();
        QTRY_VERIFY(provider->transactionsLoaded());
        QCOMPARE(provider->transactions().size(), 1);

        // A slow answer still on its way when the session ends.
        m_service->on("GET", api("/payments"), FakeResponse::json(R"({"data":[{"id":2,"amount":200,"status":"paid"}]})").withDelay(150));
        // Taken before the reload, so that the wait below is for this one answer and not for the
        // one already received.
        const int answered = m_service->answersTo(api("/payments"));
        // Not awaited on purpose: the answer takes 150 ms, and the session has to end while it is
        // still on its way.
        provider->reloadTransactions();
        await(holder<AuthProvider>()->logout());
        QVERIFY(provider->transactions().isEmpty());
        QVERIFY(!provider->transactionsLoaded());
        // Without this wait the last check would pass simply because the old answer had not
        // arrived. settle() then gives the program its turn to handle it.
        QVERIFY(m_service->waitForAnswersTo(api("/payments"), answered + 1));
        FakeService::settle();
        QVERIFY(provider->transactions().isEmpty());

        // The next account: its own history, and a failure reads as one.
        m_service->on("GET", api("/payments"), FakeResponse::json("{}", 500));
        signIn();
        QTRY_VERIFY(provider->transactionsStatus()->failed());
        QVERIFY(provider->transactions().isEmpty());
        QVERIFY(!provider->transactionsLoaded());
    }

    // In Persian a row's date and amount share the language's digits; the date keeps its written form.
    void datesAndAmountsShareDigits()
    {
        setNumberLanguage(QStringLiteral("fa"));
        // The number language is global. The guard restores it even when a comparison below fails
        // and returns early, so later tests still read "3,990,000".
        const auto back = qScopeGuard([] { setNumberLanguage(QStringLiteral("en")); });
        const auto object = [](const char *text) { return boost::json::parse(text).as_object(); };
        const PaymentTransaction t = PaymentTransaction::fromJson(
            object(R"({"id":1,"amount":3990000,"status":"paid","paid_at":"2026-12-01T23:30:00+03:30"})"));
        const Ticket ticket = Ticket::fromJson(object(R"({"id":2,"last_reply_at":"2025-03-14T10:00:00Z"})"));
        QCOMPARE(t.dateText(), QStringLiteral("۲۰۲۶/۱۲/۰۱"));
        // The thousands separator changes together with the digits, while the slashes and hyphens
        // of the two dates stay as they are.
        QCOMPARE(t.formattedAmount(), QStringLiteral("۳٬۹۹۰٬۰۰۰"));
        QCOMPARE(ticket.dateText(), QStringLiteral("۲۰۲۵-۰۳-۱۴"));
        QCOMPARE(localDigits(QStringLiteral("a1-9")), QStringLiteral("a۱-۹"));
    }

    // Purchases that do not start: the service's message or a general one, nothing tracked, no browser.
    void purchaseStartFailures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        // A refusal with a message shows the service's own words. The later rows answer 200 but
        // lack a usable payment id or address, so there is nothing to quote and the general
        // message is used.
        QTest::newRow("refused with a message")
            << FakeResponse::json(R"({"message":"The selected plan slug is invalid."})", 422)
            << "The selected plan slug is invalid.";
        QTest::newRow("server error") << FakeResponse::json("{}", 500) << "Server error (500). Please try again.";
        QTest::newRow("no payment id")
            << FakeResponse::json("{\"redirect_url\":\"https://pay.example.org/x\"}") << "Something went wrong.";
        // The id must be a JSON number; "7" is not converted.
        QTest::newRow("payment id as text")
            << FakeResponse::json("{\"payment_id\":\"7\",\"redirect_url\":\"https://pay.example.org/x\"}") << "Something went wrong.";
        QTest::newRow("no gateway address") << FakeResponse::json(R"({"payment_id":7})") << "Something went wrong.";
        QTest::newRow("gateway address not text")
            << FakeResponse::json("{\"payment_id\":7,\"redirect_url\":[\"https://x\"]}") << "Something went wrong.";
        QTest::newRow("answer not an object") << FakeResponse::json("[1,2]") << "Something went wrong.";
    }
    void purchaseStartFailures()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        signIn();
        m_service->once("POST", api("/payments/initiate"), answer);
        auto state = page();
        state->subscribe(QStringLiteral("gold"));
        // Checked without waiting: the page must be marked as busy, with the plan's slug, before
        // the answer is in.
        QVERIFY(state->purchasing());
        QCOMPARE(state->purchasingSlug(), QStringLiteral("gold"));
        QTRY_VERIFY(!state->purchasing());
        QVERIFY(!state->tracking());
        QVERIFY(!state->polling());
        QVERIFY(m_opened.isEmpty());
        // Exactly one message, so "processing" is not shown for a purchase that did not start.
        QCOMPARE(m_messages, QStringList{message});
        QCOMPARE(m_colours.constFirst(), FloatingMessages::errorColor());
        // The purchase request is still the last one, which means that no status check or reload
        // followed the failure.
        const FakeRequest sent = m_service->lastRequest();
        QCOMPARE(sent.body, QByteArray(R"({"plan_slug":"gold"})"));
    }

    // No browser could take the gateway's page: the person is told, and nothing is tracked or polled.
    void noBrowserForTheGateway()
    {
        signIn();
        m_service->once("POST", api("/payments/initiate"), FakeResponse::json(kIntent));
        m_browserOpens = false;
        auto state = page();
        state->subscribe(QStringLiteral("gold"));
        QTRY_VERIFY(!state->purchasing());
        // Put back before the comparisons, because a failing one leaves the function at once and
        // the following tests would find no browser.
        m_browserOpens = true;
        // The address was handed over and refused. In onlyWebAddressesReachTheBrowser() the
        // message is the same, but the opener is not called at all.
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(!state->tracking());
        QVERIFY(!state->polling());
        QCOMPARE(m_messages, QStringList{text("subscription.browser_failed")});
        QCOMPARE(m_colours.constFirst(), FloatingMessages::errorColor());
    }

    // A visitor goes to sign in; a started purchase opens the gateway in the browser and is followed every 3 s.
    void purchaseStarts()
    {
        auto visitor = page();
        visitor->subscribe(QStringLiteral("gold"));
        // The gate acts within subscribe(), so no waiting is needed here.
        QCOMPARE(m_signInPages, 1);
        QCOMPARE(count("POST", "/payments/initiate"), 0);

        auto state = tracked();
        QVERIFY(state->tracking());
        QCOMPARE(state->paymentId(), std::optional<qint64>(7));
        QVERIFY(!state->purchasing());
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://pay.example.org/gateway/abc"))});
        QVERIFY(state->polling());
        QCOMPARE(m_clock->interval, 3000);
    }

    // A gateway address that is no web page is not handed to the desktop; the person is told the page could not
    // be opened, and nothing waits for a payment that cannot be made.
    void onlyWebAddressesReachTheBrowser_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("local file") << QByteArray("file:///etc/passwd");
        QTest::newRow("script") << QByteArray("javascript:alert(1)");
        QTest::newRow("other program") << QByteArray("mailto:someone@example.org");
        // The scheme is right but the host is missing, so checking the scheme alone would not be
        // enough.
        QTest::newRow("no host") << QByteArray("https:///x");
        QTest::newRow("not an address") << QByteArray("");
    }
    void onlyWebAddressesReachTheBrowser()
    {
        QFETCH(QByteArray, address);
        signIn();
        m_service->once("POST", api("/payments/initiate"),
                        FakeResponse::json("{\"payment_id\":7,\"redirect_url\":\"" + address + "\"}"));
        auto state = page();
        state->subscribe(QStringLiteral("gold"));
        QTRY_VERIFY(!state->purchasing());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!state->tracking());
        QVERIFY(!state->polling());
        QCOMPARE(m_messages, QStringList{text("subscription.browser_failed")});
    }

    // Sixty checks at most; after them the payment stays tracked, silently, until something finishes it.
    void pollingEndsAfterSixtyTicks()
    {
        auto state = tracked();
        m_service->on("GET", api("/payments/7/status"), FakeResponse::json(status("pending")));
        for (int i = 1; i <= 60; ++i) {
            m_clock->tick();
            // Waits until the request has arrived before the clock turns again, so that ticks and
            // requests pair up one to one.
            QTRY_COMPARE(count("GET", "/payments/7/status"), i);
        }
        QVERIFY(state->polling());
        // The limit is noticed on the tick after the last check: tick 61 is counted but stops the
        // clock instead of asking, so pollTicks() reads 61 with 60 requests sent.
        m_clock->tick();
        QVERIFY(!state->polling());
        QCOMPARE(state->pollTicks(), 61);
        m_clock->tick();
        // Gives a stray request time to show up before the count is compared.
        QTest::qWait(50);
        QCOMPARE(count("GET", "/payments/7/status"), 60);
        QVERIFY(state->tracking());
        QVERIFY(m_messages.isEmpty());
        // A failed check, an unknown status: both wait for the next tick (here, a link ends it).
        DeepLinks::instance().deliver(QStringLiteral("lumora://payment?status=paid"));
        QTRY_VERIFY(!state->tracking());
    }

    // What a check sees decides what happens next; a final status is confirmed four times, a second apart.
    void pollOutcomes_data()
    {
        QTest::addColumn<QList<FakeResponse>>("checks");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("statusRequests");
        QTest::addColumn<QList<int>>("pauses");
        QTest::addColumn<QString>("outcome");
        const FakeResponse pending = FakeResponse::json(status("pending"));
        const FakeResponse paid = FakeResponse::json(status("paid"));
        const FakeResponse cancelled = FakeResponse::json(status("cancelled"));
        const FakeResponse failed = FakeResponse::json(status("failed"));
        const FakeResponse broken = FakeResponse::json("{}", 500);
        const FakeResponse odd = FakeResponse::json(status("on_hold"));
        // Two ticks give two checks, pending and then cancelled, and four confirmations follow:
        // six requests. Each confirmation that does not say paid is followed by a pause, the last
        // one included, hence four pauses.
        QTest::newRow("cancelled: four confirmations, then the failure")
            << QList<FakeResponse>{pending, cancelled, cancelled, cancelled, cancelled, cancelled} << 2 << 6
            << QList<int>{1000, 1000, 1000, 1000} << "subscription.payment_failed";
        // The confirmation says paid at once, so there is nothing to wait for and the list of
        // pauses stays empty.
        QTest::newRow("paid: one confirmation")
            << QList<FakeResponse>{paid, paid} << 1 << 2 << QList<int>{} << "subscription.payment_success";
        // One check and two confirmations. The pending one costs a pause, the paid one ends the
        // series early and overrules the failure seen by the check.
        QTest::newRow("failed that the service then calls paid")
            << QList<FakeResponse>{failed, pending, paid} << 1 << 3 << QList<int>{1000} << "subscription.payment_success";
        // Three ticks without a final status leave the polling running. The fourth sees "failed"
        // and four confirmations follow: 4 + 4 = 8 requests.
        QTest::newRow("errors and unknown values keep polling")
            << QList<FakeResponse>{broken, odd, pending, failed, failed, failed, failed, failed} << 4 << 8
            << QList<int>{1000, 1000, 1000, 1000} << "subscription.payment_failed";
        // The service said paid when polled; every confirmation then failed: its own word stands.
        QTest::newRow("paid, confirmations fail")
            << QList<FakeResponse>{paid, broken, broken, broken, broken} << 1 << 5
            << QList<int>{1000, 1000, 1000, 1000} << "subscription.payment_success";
    }
    void pollOutcomes()
    {
        QFETCH(QList<FakeResponse>, checks);
        QFETCH(int, ticks);
        QFETCH(int, statusRequests);
        QFETCH(QString, outcome);
        auto state = tracked();
        for (const FakeResponse &r : checks)
            m_service->once("GET", api("/payments/7/status"), r);
        for (int i = 1; i <= ticks; ++i) {
            m_clock->tick();
            // Not after the last tick: its final status starts the confirmations at once, and the
            // count may have run past `i` before it is looked at.
            if (i < ticks)
                QTRY_COMPARE(count("GET", "/payments/7/status"), i);
        }
        QTRY_VERIFY(!state->tracking());
        QVERIFY(!state->polling());
        QVERIFY(!state->finishing());
        QCOMPARE(count("GET", "/payments/7/status"), statusRequests);
        QTEST(m_clock->waits, "pauses");
        // The account and the history are refreshed before the outcome is told.
        QCOMPARE(count("GET", "/auth/me"), 1);
        QCOMPARE(count("GET", "/payments"), 1);
        QCOMPARE(m_messages, (QStringList{text("subscription.processing"), Localization::translate(outcome)}));
        // The outcome column holds a translation key, and its ending tells which colour the last
        // message must have.
        const bool success = outcome.endsWith(QLatin1String("success"));
        QCOMPARE(m_colours.constLast(), success ? FloatingMessages::infoColor() : FloatingMessages::errorColor());
    }

    // A link back only says that the gateway is done: the service's answer is the outcome, whatever the link says.
    void linksAreConfirmed_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<FakeResponse>("service");
        QTest::addColumn<int>("statusRequests");
        QTest::addColumn<QString>("outcome");
        // No tick has run, so all four requests are confirmations. The link's "paid" does not
        // count as the service's word.
        QTest::newRow("paid link, pending payment")
            << "lumora://payment?status=paid&payment_id=7" << FakeResponse::json(status("pending")) << 4
            << "subscription.payment_failed";
        // Unlike the polled "paid" in pollOutcomes(), which stands when its confirmations fail,
        // here only the link said paid, so the payment counts as failed.
        QTest::newRow("paid link, service unreachable")
            << "lumora://payment?status=paid" << FakeResponse::json("{}", 502) << 4 << "subscription.payment_failed";
        QTest::newRow("cancelled link, paid payment")
            << "lumora://payment?status=cancelled" << FakeResponse::json(status("paid")) << 1 << "subscription.payment_success";
        // Only the scheme has to be ours, in either case. Host, path and a missing status make no
        // difference.
        QTest::newRow("link without status")
            << "LUMORA://whatever/path" << FakeResponse::json(status("paid")) << 1 << "subscription.payment_success";
    }
    void linksAreConfirmed()
    {
        QFETCH(QString, link);
        QFETCH(FakeResponse, service);
        QFETCH(int, statusRequests);
        QFETCH(QString, outcome);
        auto state = tracked();
        m_service->on("GET", api("/payments/7/status"), service);
        DeepLinks::instance().deliver(link);
        // Finishing starts within deliver(), before any answer, and stops the polling at the same
        // moment.
        QVERIFY(state->finishing());
        QVERIFY(!state->polling());
        // A second link, or the return to the program, while finishing: ignored.
        DeepLinks::instance().deliver(link);
        QTRY_VERIFY(!state->tracking());
        QCOMPARE(count("GET", "/payments/7/status"), statusRequests);
        QCOMPARE(m_messages, (QStringList{text("subscription.processing"), Localization::translate(outcome)}));
    }

    // Links that are not ours, and links while nothing is tracked, do nothing.
    void linksThatDoNothing()
    {
        auto idle = page();
        DeepLinks::instance().deliver(QStringLiteral("lumora://payment?status=paid"));
        QTest::qWait(20);
        // The count runs from init(), so this also says that starting the program as a visitor
        // sends nothing.
        QCOMPARE(m_service->requestCount(), 0);
        QVERIFY(m_messages.isEmpty());
        // Closed before the next page opens, so that only the tracked page listens to the links
        // below.
        idle.reset();

        auto state = tracked();
        // The standing answer is paid on purpose: if one of the links got through, the purchase
        // would finish and the checks at the end would notice.
        m_service->on("GET", api("/payments/7/status"), FakeResponse::json(status("paid")));
        // Another scheme, a bare word without a colon, an overlong link, a space in the host, a
        // control character with an invalid byte, our scheme behind another one, and a null
        // string.
        const QStringList hostile{
            QStringLiteral("https://evil.example.org/?status=paid"),
            QStringLiteral("lumora"),
            QStringLiteral("lumora:") + QString(5000, QLatin1Char('a')),
            QStringLiteral("lumora://pay ment?status=paid"),
            QString::fromUtf8("lumora://payment?status=paid\x01\xff"),
            QStringLiteral("javascript:lumora://x"),
            QString(),
        };
        for (const QString &link : hostile)
            DeepLinks::instance().deliver(link);
        QTest::qWait(20);
        QVERIFY(state->tracking());
        QVERIFY(!state->finishing());
        QCOMPARE(count("GET", "/payments/7/status"), 0);
    }

    // A second purchase started while the first is being confirmed stays tracked once the first ends.
    void purchaseDuringConfirmation()
    {
        auto state = tracked();
        m_service->on("GET", api("/payments/7/status"), FakeResponse::json(status("pending")));
        // Stops the confirmation of payment 7 in its first pause, which leaves room to start the
        // second purchase in the middle of it.
        m_clock->hold = true;
        DeepLinks::instance().deliver(QStringLiteral("lumora://payment"));
        QTRY_COMPARE(m_clock->waits.size(), 1);
        m_service->once("POST", api("/payments/initiate"),
                        FakeResponse::json("{\"payment_id\":8,\"redirect_url\":\"https://pay.example.org/8\"}"));
        state->subscribe(QStringLiteral("gold"));
        // The new id takes over while the confirmation of payment 7 is still waiting.
        QTRY_COMPARE(state->paymentId(), std::optional<qint64>(8));
        // Cleared before the release: the remaining pauses then pass straight through, where
        // otherwise the next one would be held again.
        m_clock->hold = false;
        emit m_clock->released();
        QTRY_VERIFY(!state->finishing());
        // Ending payment 7 must not clear payment 8 or stop its polling, although the outcome of 7
        // is still told.
        QCOMPARE(state->paymentId(), std::optional<qint64>(8));
        QVERIFY(state->polling());
        QCOMPARE(m_messages.constLast(), text("subscription.payment_failed"));
    }

    // Back in the program while the gateway is still open: four checks that do not say paid, then the failure.
    void returningToTheProgramFinishes()
    {
        // Needs the application object that QTEST_MAIN creates; the signals below are emitted on
        // it by hand.
        QVERIFY(qGuiApp);
        auto state = tracked();
        m_service->on("GET", api("/payments/7/status"), FakeResponse::json(status("pending")));
        // Active again without having left: nothing.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!state->finishing());
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!state->finishing());
        // Only the step from inactive to active counts as a return, so the page has to remember
        // that it was left.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(state->finishing());
        QTRY_VERIFY(!state->tracking());
        // Four confirmations and no polled check, the same as for a link.
        QCOMPARE(count("GET", "/payments/7/status"), 4);
        QCOMPARE(m_messages.constLast(), text("subscription.payment_failed"));
        // Nothing tracked: leaving and coming back does nothing.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!state->finishing());
        QCOMPARE(count("GET", "/payments/7/status"), 4);
    }

    // The page closed while it waits, at each of its waits: later answers touch nothing and say nothing.
    void closedDuringEachWait_data()
    {
        QTest::addColumn<QString>("stage");
        for (const char *stage : {"start", "poll", "confirmation", "pause", "account", "history"})
            QTest::newRow(stage) << QString::fromLatin1(stage);
    }
    void closedDuringEachWait()
    {
        QFETCH(QString, stage);
        const int slow = 150;
        auto later = [&](const QByteArray &body) { return FakeResponse::json(body).withDelay(slow); };
        signIn();
        m_service->once("POST", api("/payments/initiate"), stage == u"start" ? later(kIntent) : FakeResponse::json(kIntent));
        // "poll" and "confirmation" wait on the same address. What differs is who asks: a clock
        // tick for the first, a link for the second.
        m_service->on("GET", api("/payments/7/status"),
                      stage == u"poll" || stage == u"confirmation" ? later(status("pending")) : FakeResponse::json(status("pending")));
        if (stage == u"account")
            m_service->on("GET", api("/auth/me"), later(kMe));
        if (stage == u"history")
            m_service->on("GET", api("/payments"), later(R"({"data":[]})"));
        m_clock->hold = stage == u"pause";

        const char *waitedOn = stage == u"start" ? "/payments/initiate"
                             : stage == u"account" ? "/auth/me"
                             : stage == u"history" ? "/payments"
                             : "/payments/7/status";
        const QByteArray method = stage == u"start" ? "POST" : "GET";
        // Other steps may have used the same address already, so the wait below looks for an
        // increase over this number.
        const int before = count(method, waitedOn);
        auto state = page();
        state->subscribe(QStringLiteral("gold"));
        if (stage == u"poll") {
            QTRY_VERIFY(state->tracking());
            m_clock->tick();
        } else if (stage != u"start") {
            QTRY_VERIFY(state->tracking());
            DeepLinks::instance().deliver(QStringLiteral("lumora://payment"));
        }
        // The request has reached the service but its answer is held back by 150 ms, so the page
        // is closed in the middle of its wait.
        QTRY_VERIFY(count(method, waitedOn) > before);
        // Here the request alone is not enough: the pause begins after the answer, so the clock
        // must have noted it first.
        if (stage == u"pause")
            QTRY_COMPARE(m_clock->waits.size(), 1);
        // A "processing" message may be up by now. Only messages added after the page is gone
        // would be wrong.
        const int messages = int(m_messages.size());
        state.reset();
        // Wakes the held pause with the page already destroyed, which is the case the "pause" row
        // is for.
        emit m_clock->released();
        // A later answer that waits longer than the one the page waited on: once it is in, that one was delivered.
        m_service->once("GET", api("/plans"), FakeResponse::json(R"({"data":[]})").withDelay(slow * 2));
        // Forced, so that a request is really sent even if plans are known. Its answer takes 300
        // ms against the page's 150.
        await(holder<SubscriptionProvider>()->loadPlans(true));
        QTest::qWait(20);
        QCOMPARE(m_messages.size(), messages);
        QVERIFY(m_opened.size() <= 1);
    }
};

// Not the guiless variant: returningToTheProgramFinishes() needs a QGuiApplication for its state
// signals.
QTEST_MAIN(SubscriptionTest)
#include "subscription_test.moc"
