/*
 * Reads plans, payments and payment states, and starts a payment for a plan. A purchase runs
 * through initiate, whose answer gives the payment id that paymentStatus later takes and the
 * address to send the user to. paymentStatus asks once per call, so repeating it is left to the
 * caller. No member is used after a wait; the client alone has to outlive a running call.
 */
#include "services/subscription_api.h"

#include "core/api_client.h"

namespace lu {

SubscriptionApi::SubscriptionApi() : SubscriptionApi(ApiClient::instance()) {}

SubscriptionApi::SubscriptionApi(ApiClient &client) : m_client(&client) {}

QCoro::Task<QList<Plan>> SubscriptionApi::plans()
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/plans"));
    co_return strictList<Plan>(answer.if_contains("data"), QStringLiteral("data"));
}

QCoro::Task<QList<PaymentTransaction>> SubscriptionApi::transactions()
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/payments"));
    co_return strictList<PaymentTransaction>(answer.if_contains("data"), QStringLiteral("data"));
}

PaymentIntent SubscriptionApi::readIntent(const json::object &answer)
{
    const JsonReader r(answer);
    const json::value *url = r.find("redirect_url");
    // Checked before the id, so an answer lacking both fails on the address; the empty fallback of
    // stringOr below is then never reached.
    if (!url || !url->is_string())
        detail::throwExpected(QStringLiteral("redirect_url"), "string");
    return PaymentIntent{.paymentId = r.requiredInt("payment_id"), .redirectUrl = r.stringOr("redirect_url", {})};
}

QCoro::Task<PaymentIntent> SubscriptionApi::initiate(QString planSlug)
{
    ApiClient *client = m_client;
    json::object body{{"plan_slug", jsonString(planSlug)}};
    const json::object answer = co_await client->postJson(QStringLiteral("/payments/initiate"), std::move(body));
    co_return readIntent(answer);
}

QCoro::Task<QString> SubscriptionApi::paymentStatus(qint64 paymentId)
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/payments/%1/status").arg(paymentId));
    co_return JsonReader(answer).stringOr("status", QStringLiteral("pending"));
}

} // namespace lu
