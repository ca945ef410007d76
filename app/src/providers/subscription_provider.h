// Plans on sale, the user's payments, and the start of a purchase: shared by the subscription and history pages.
#pragma once

#include "core/holders.h"
#include "models/payment_transaction.h"
#include "models/plan.h"
#include "services/subscription_api.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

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
    Q_PROPERTY(bool loadingPlans READ loadingPlans NOTIFY changed)
    Q_PROPERTY(bool loadingTransactions READ loadingTransactions NOTIFY changed)
    // The list as the service last gave it this session; until then an empty list means nothing.
    Q_PROPERTY(bool transactionsLoaded READ transactionsLoaded NOTIFY changed)
    // Why the last load failed ("" when it did not): shown with a retry while nothing was loaded.
    Q_PROPERTY(QString transactionsError READ transactionsError NOTIFY changed)
    Q_PROPERTY(QVariant error READ errorVariant NOTIFY changed)

public:
    explicit SubscriptionProvider(QObject *parent);
    static SubscriptionProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<SubscriptionProvider>(); }

    const QList<Plan> &plans() const { return m_plans; }
    const QList<PaymentTransaction> &transactions() const { return m_transactions; }
    bool loadingPlans() const { return m_loadingPlans; }
    bool loadingTransactions() const { return m_loadingTransactions; }
    bool transactionsLoaded() const { return m_transactionsLoaded; }
    const QString &transactionsError() const { return m_transactionsError; }
    // The signed-in user's own data (the payment history) goes with the session; answers still on the way are
    // dropped.
    void clearUserData();
    const std::optional<QString> &error() const { return m_error; }

    // Does nothing when plans are known, unless forced.
    QCoro::Task<> loadPlans(bool force = false);
    // A failure keeps the old list and sets transactionsError.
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
    bool m_loadingPlans = false;
    bool m_loadingTransactions = false;
    bool m_transactionsLoaded = false;
    QString m_transactionsError;
    int m_userSession = 0;
    std::optional<QString> m_error;
};

} // namespace lu
