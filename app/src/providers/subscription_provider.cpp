#include "providers/subscription_provider.h"

#include "core/api_client.h"
#include "core/localization.h"

#include <QPointer>

namespace lu {

SubscriptionProvider::SubscriptionProvider(QObject *parent) : QObject(parent)
{
    // Plan names and features come in the language they were asked in.
    Localization::onLanguageChange(this, [this] {
        if (!m_plans.isEmpty())
            loadPlans(true);
    });
}

QCoro::Task<> SubscriptionProvider::loadPlans(bool force)
{
    if (!m_plans.isEmpty() && !force)
        co_return;
    QPointer<SubscriptionProvider> self(this);
    m_loadingPlans = true;
    m_error.reset();
    emit changed();
    SubscriptionApi api;
    std::optional<QList<Plan>> got;
    std::exception_ptr failure;
    try {
        got = co_await api.plans();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (got)
        m_plans = std::move(*got);
    else
        m_error = apiErrorMessage(failure);
    m_loadingPlans = false;
    emit changed();
}

QCoro::Task<> SubscriptionProvider::loadTransactions()
{
    QPointer<SubscriptionProvider> self(this);
    const int session = m_userSession;
    m_loadingTransactions = true;
    emit changed();
    SubscriptionApi api;
    std::optional<QList<PaymentTransaction>> got;
    std::exception_ptr failure;
    try {
        got = co_await api.transactions();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || session != m_userSession)
        co_return;
    if (got) {
        m_transactions = std::move(*got);
        m_transactionsLoaded = true;
        m_transactionsError.clear();
    } else {
        m_transactionsError = apiErrorMessage(failure);
    }
    m_loadingTransactions = false;
    emit changed();
}

void SubscriptionProvider::clearUserData()
{
    ++m_userSession;
    m_transactions.clear();
    m_transactionsLoaded = false;
    m_transactionsError.clear();
    m_loadingTransactions = false;
    emit changed();
}

QCoro::Task<std::optional<PaymentIntent>> SubscriptionProvider::startPurchase(QString planSlug)
{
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
    co_return co_await api.paymentStatus(paymentId);
}

} // namespace lu
