// Plans on sale, the user's payments, and the start of a purchase: shared by the subscription and history pages.
#pragma once

#include "core/holders.h"
#include "core/page_load.h"
#include "models/payment_transaction.h"
#include "models/plan.h"
#include "services/subscription_api.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lu {

class SubscriptionProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList plans READ plansVariant NOTIFY changed)
    Q_PROPERTY(QVariantList transactions READ transactionsVariant NOTIFY changed)
    // How the plans and the payment history loaded: loading, refreshing, loaded, failed with errorText, retry().
    // The history's "loaded" is for this session: until then an empty list means nothing.
    Q_PROPERTY(lu::PageLoad *plansStatus READ plansStatus CONSTANT)
    Q_PROPERTY(lu::PageLoad *transactionsStatus READ transactionsStatus CONSTANT)
    // Why the last purchase could not start.
    Q_PROPERTY(QVariant error READ errorVariant NOTIFY changed)

public:
    explicit SubscriptionProvider(QObject *parent);
    static SubscriptionProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<SubscriptionProvider>(); }

    const QList<Plan> &plans() const { return m_plans; }
    const QList<PaymentTransaction> &transactions() const { return m_transactions; }
    PageLoad *plansStatus() { return &m_plansStatus; }
    PageLoad *transactionsStatus() { return &m_transactionsStatus; }
    bool transactionsLoaded() const { return m_transactionsStatus.loaded(); }
    // The signed-in user's own data (the payment history) goes with the session; answers still on the way are
    // dropped.
    void clearUserData();
    const std::optional<QString> &error() const { return m_error; }

    // Does nothing when plans are known, unless forced; joins a load that runs, unless forced.
    QCoro::Task<> loadPlans(bool force = false);
    // Asks again each time; a failure keeps the old list and is the status's.
    QCoro::Task<> loadTransactions();
    // None after a failure, with its message in error().
    QCoro::Task<std::optional<PaymentIntent>> startPurchase(QString planSlug);
    QCoro::Task<QString> pollStatus(qint64 paymentId);

    Q_INVOKABLE void reloadPlans() { loadPlans(true); }
    Q_INVOKABLE void reloadTransactions() { loadTransactions(); }

signals:
    void changed();

private:
    QVariantList plansVariant() const { return variantList(m_plans); }
    QVariantList transactionsVariant() const { return variantList(m_transactions); }
    QVariant errorVariant() const { return optionalVariant(m_error); }

    QList<Plan> m_plans;
    QList<PaymentTransaction> m_transactions;
    HeldLoad m_plansStatus;
    HeldLoad m_transactionsStatus;
    std::optional<QString> m_error;
};

} // namespace lu
