/*
 * Takes a payment from the plan button to its outcome. A purchase obtains an intent, opens the
 * browser, stores the payment id and starts the ticks; a final status, a link or the return to the
 * program then leads into finishPayment, which asks the service again, refreshes the user and the
 * transactions, and shows the result. The stored id marks a payment as tracked, and the work after
 * each wait first checks that the page still exists.
 */
#include "screens/subscription/subscription_screen_state.h"

#include "core/deep_links.h"
#include "core/floating_messages.h"
#include "core/holders.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "core/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/subscription_provider.h"
#include "services/subscription_api.h"
#include "screens/shell/access_gate.h"

#include <QGuiApplication>
#include <QPointer>

namespace lu {

namespace {

const QString kPaid = QStringLiteral("paid");

// Any other status, such as "pending", keeps the checks going.
bool isFinal(const QString &status)
{
    return status == kPaid || status == QLatin1String("failed") || status == QLatin1String("cancelled");
}

void showSnack(const char *key, bool success = false)
{
    FloatingMessages::instance().showSnack(Localization::translate(QString::fromLatin1(key)), success);
}

} // namespace

SubscriptionScreenState::SubscriptionScreenState(QObject *parent)
    : QObject(parent), m_clock(std::make_shared<SystemPaymentClock>())
{
    connect(&DeepLinks::instance(), &DeepLinks::linkReceived, this, &SubscriptionScreenState::onLink);
    // The page opens in front of the user; leaving the program and coming back is what counts.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SubscriptionScreenState::onApplicationState);
    }
}

SubscriptionScreenState::~SubscriptionScreenState()
{
    // The tick callback holds a plain pointer to this page, while the shared clock can outlive it.
    m_clock->stopTicks();
}

void SubscriptionScreenState::setClock(std::shared_ptr<PaymentClock> clock)
{
    m_clock->stopTicks();
    m_clock = std::move(clock);
}

void SubscriptionScreenState::start()
{
    holder<SubscriptionProvider>()->loadPlans();
}

void SubscriptionScreenState::subscribe(const QString &planSlug)
{
    if (!AccessGate::instance().signedIn())
        return;
    // This blocks a second press only until the browser has opened; a purchase made later replaces
    // the tracked id.
    if (m_purchasing)
        return;
    purchase(planSlug);
}

// The slug is taken by value because the coroutine outlives the caller's reference.
QCoro::Task<> SubscriptionScreenState::purchase(QString slug)
{
    QPointer<SubscriptionScreenState> self(this);
    m_purchasing = true;
    m_purchasingSlug = slug;
    emit changed();
    SubscriptionProvider *provider = holder<SubscriptionProvider>();
    const std::optional<PaymentIntent> intent = co_await provider->startPurchase(slug);
    if (!self)
        co_return;
    if (!intent) {
        m_purchasing = false;
        emit changed();
        if (provider->error())
            FloatingMessages::instance().showSnack(*provider->error());
        co_return;
    }
    // Only web addresses go to the browser. When none can be opened there is nothing to wait for: the person
    // is told, and the page is ready for another try.
    if (!UrlLauncher::instance().open(QUrl(intent->redirectUrl))) {
        m_purchasing = false;
        emit changed();
        FloatingMessages::instance().showSnack(Localization::translate(QStringLiteral("subscription.browser_failed")));
        co_return;
    }
    m_paymentId = intent->paymentId;
    // Needs the id set just above: without one no ticks start.
    startPolling();
    m_purchasing = false;
    emit changed();
}

void SubscriptionScreenState::startPolling()
{
    m_clock->stopTicks();
    if (!m_paymentId)
        return;
    m_ticks = 0;
    m_clock->startTicks(kPollIntervalMs, [this] { onTick(); });
}

void SubscriptionScreenState::onTick()
{
    // With a tick every 3 s, the 60th at 180 s still asks; the 61st stops the clock.
    ++m_ticks;
    // After three minutes the payment stays tracked without checks: a link or the return to the program ends it.
    if (!m_paymentId || m_ticks > kMaxPollTicks) {
        m_clock->stopTicks();
        return;
    }
    poll(*m_paymentId);
}

QCoro::Task<> SubscriptionScreenState::poll(qint64 id)
{
    QPointer<SubscriptionScreenState> self(this);
    std::optional<QString> status;
    try {
        status = co_await holder<SubscriptionProvider>()->pollStatus(id);
    } catch (...) {
    }
    // A failed request leaves the status empty and the next tick asks again. The id is compared
    // because another purchase may have replaced it during the request.
    if (!self || !status || !isFinal(*status) || m_paymentId != id)
        co_return;
    m_clock->stopTicks();
    finishPayment(*status);
}

void SubscriptionScreenState::onLink(const QUrl &link)
{
    if (link.scheme().compare(DeepLinks::scheme(), Qt::CaseInsensitive) != 0)
        return;
    // The link only says that the gateway is done; the service says how it went.
    finishPayment(std::nullopt);
}

void SubscriptionScreenState::onApplicationState(Qt::ApplicationState state)
{
    // Only a change into the active state counts: inactive to active finishes the payment, active
    // to active does not.
    const bool resumed = state == Qt::ApplicationActive && m_appState != Qt::ApplicationActive;
    m_appState = state;
    if (resumed && m_paymentId)
        finishPayment(std::nullopt);
}

QCoro::Task<> SubscriptionScreenState::finishPayment(std::optional<QString> serviceSaid)
{
    // The flag is set before the first wait, so when a link and the return to the program arrive
    // together, the second call ends here.
    if (!m_paymentId || m_finishing)
        co_return;
    QPointer<SubscriptionScreenState> self(this);
    m_finishing = true;
    m_clock->stopTicks();
    emit changed();
    showSnack("subscription.processing");

    const qint64 id = *m_paymentId;
    // This copy keeps the clock alive through the pauses, even if the page goes or gets another
    // clock.
    std::shared_ptr<PaymentClock> clock = m_clock;
    // Stands only if every confirmation fails: "paid" from a status check then still counts as
    // success, while a link starts from "pending".
    QString result = serviceSaid.value_or(QStringLiteral("pending"));
    SubscriptionApi api;
    for (int i = 0; i < kConfirmations; ++i) {
        std::optional<QString> answer;
        try {
            answer = co_await api.paymentStatus(id);
        } catch (...) {
        }
        if (!self)
            co_return;
        // Only "paid" ends the loop early. A "failed" answer is asked again, up to four times with
        // a 1 s pause after each, and the last answer received wins.
        if (answer == kPaid) {
            result = kPaid;
            break;
        }
        if (answer)
            result = *answer;
        co_await clock->wait(kConfirmationPauseMs);
        if (!self)
            co_return;
    }

    // Runs whatever the outcome, and before the message, so the account data has been asked for
    // again by the time the person reads it.
    co_await holder<AuthProvider>()->refreshUser();
    if (!self)
        co_return;
    co_await holder<SubscriptionProvider>()->loadTransactions();
    if (!self)
        co_return;
    // A purchase started meanwhile is tracked on.
    if (m_paymentId == id)
        m_paymentId.reset();
    m_finishing = false;
    emit changed();
    // A payment still pending after the last confirmation gets the failure message too.
    if (result == kPaid)
        showSnack("subscription.payment_success", true);
    else
        showSnack("subscription.payment_failed");
}

} // namespace lu
