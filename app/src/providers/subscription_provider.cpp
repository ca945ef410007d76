/*
 * Holds the plans and the payment history, each filled through its own HeldLoad, and starts
 * purchases. The load methods trigger a status and wait for it to settle; the status callbacks
 * store the answer and emit changed. Plans survive clearUserData(), while the history goes with
 * the session.
 */
#include "providers/subscription_provider.h"

#include "core/api_client.h"
#include "core/localization.h"
#include "core/log.h"

#include <QPointer>

namespace lu {

SubscriptionProvider::SubscriptionProvider(QObject *parent)
    : QObject(parent),
      m_plansStatus(this, lcApp(),
                    [this](HeldLoad *status, HeldLoad::Attempt attempt) -> QCoro::Task<> {
                        SubscriptionApi api;
                        co_await status->settle(attempt, api.plans(), [this](QList<Plan> plans) {
                            m_plans = std::move(plans);
                            emit changed();
                        });
                    }),
      m_transactionsStatus(this, lcUser(), [this](HeldLoad *status, HeldLoad::Attempt attempt) -> QCoro::Task<> {
          SubscriptionApi api;
          co_await status->settle(attempt, api.transactions(), [this](QList<PaymentTransaction> transactions) {
              m_transactions = std::move(transactions);
              emit changed();
          });
      })
{
    // Plan names and features come in the language they were asked in.
    Localization::onLanguageChange(this, [this] {
        // With no plans held, there is no text in the old language to replace.
        if (!m_plans.isEmpty())
            loadPlans(true);
    });
}

QCoro::Task<> SubscriptionProvider::loadPlans(bool force)
{
    if (!m_plans.isEmpty() && !force)
        co_return;
    // Joining a running load could bring back plans in the previous language, so a forced one asks
    // again.
    if (force)
        m_plansStatus.retry();
    else
        m_plansStatus.refresh();
    co_await m_plansStatus.settled();
}

QCoro::Task<> SubscriptionProvider::loadTransactions()
{
    m_transactionsStatus.retry();
    co_await m_transactionsStatus.settled();
}

void SubscriptionProvider::clearUserData()
{
    m_transactions.clear();
    // Clearing the list is not enough: a late answer would fill it again.
    m_transactionsStatus.reset();
    emit changed();
}

QCoro::Task<std::optional<PaymentIntent>> SubscriptionProvider::startPurchase(QString planSlug)
{
    // The provider may be destroyed during the request; the error is then not stored, but the
    // caller still gets the result.
    QPointer<SubscriptionProvider> self(this);
    SubscriptionApi api;
    std::optional<PaymentIntent> intent;
    std::exception_ptr failure;
    try {
        intent = co_await api.initiate(planSlug);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && !intent) {
        m_error = apiErrorMessage(failure);
        emit changed();
    }
    co_return intent;
}

QCoro::Task<QString> SubscriptionProvider::pollStatus(qint64 paymentId)
{
    SubscriptionApi api;
    // Nothing is caught here: unlike in startPurchase(), a failure reaches the awaiting caller.
    co_return co_await api.paymentStatus(paymentId);
}

} // namespace lu
