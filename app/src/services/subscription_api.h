// Plans, payments and their status.
#pragma once

#include "models/payment_transaction.h"
#include "models/plan.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace lu {

class ApiClient;

class SubscriptionApi
{
public:
    SubscriptionApi();
    explicit SubscriptionApi(ApiClient &client);

    QCoro::Task<QList<Plan>> plans();
    QCoro::Task<QList<PaymentTransaction>> transactions();
    // Fails like any request, and with a parse error when the answer lacks its id or gateway address.
    QCoro::Task<PaymentIntent> initiate(QString planSlug);
    // "pending" when the answer names no status.
    QCoro::Task<QString> paymentStatus(qint64 paymentId);

    static PaymentIntent readIntent(const json::object &answer);

private:
    ApiClient *m_client;
};

} // namespace lu
