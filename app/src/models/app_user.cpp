/*
 * Reads the signed-in account and the subscription nested in it from JSON. AppUser::fromJson
 * passes the nested object on together with its child path, so the inner reader knows where in the
 * answer it stands.
 */
#include "models/app_user.h"

#include "models/payment_transaction.h"

namespace lu {

UserSubscription UserSubscription::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    UserSubscription result;
    // Checked for its type but not kept; whether the subscription is active comes from is_active
    // alone.
    r.checkString("status");
    result.m_isActive = r.boolOr("is_active", false);
    // A date the service garbled only hides the end date; a value of another type is a broken answer.
    if (const std::optional<QString> endsAt = r.optString("ends_at")) {
        const QDateTime parsed = QDateTime::fromString(*endsAt, Qt::ISODateWithMs);
        if (parsed.isValid())
            result.m_endsAt = parsed;
    }
    // Without a plan object the name stays unset and the rest of the subscription still reads.
    if (const json::object *plan = r.objectIfObject("plan")) {
        const JsonReader p(*plan, r.childPath("plan"));
        result.m_planName = p.optString("name");
    }
    return result;
}

QString UserSubscription::endsAtText() const
{
    return m_endsAt ? slashDate(*m_endsAt) : QString();
}

AppUser AppUser::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    // Checked for its type only; the value is not kept.
    r.checkBool("is_verified");
    AppUser result;
    result.m_name = r.stringOr("name", {});
    result.m_email = r.stringOr("email", {});
    result.m_phone = r.optString("phone");
    result.m_isSubscribed = r.boolOr("is_subscribed", false);
    // Read apart from is_subscribed, so either can be present without the other and neither
    // corrects the other.
    if (const json::object *subscription = r.objectIfObject("subscription"))
        result.m_subscription = UserSubscription::fromJson(*subscription, r.childPath("subscription"));
    return result;
}

} // namespace lu
