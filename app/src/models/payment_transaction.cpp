/*
 * Turns one JSON payment record into a PaymentTransaction and derives the texts shown for it.
 * fromJson reads the fields through one JsonReader, and both dates pass through isoDate, which
 * gives no date instead of an error when Qt cannot parse the text. The text methods only read the
 * stored fields, so they also work on a default-built value.
 */
#include "models/payment_transaction.h"

#include "models/number_format.h"

namespace lu {

namespace {

// An absent text and one that is not a valid ISO date both end as nullopt, so dateText() can test
// the optional alone.
std::optional<QDateTime> isoDate(const JsonReader &r, std::string_view key)
{
    const std::optional<QString> text = r.optString(key);
    if (!text)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

} // namespace

PaymentTransaction PaymentTransaction::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    // Checked but not stored: no field of the class holds the reference.
    r.checkString("reference_id");
    PaymentTransaction t;
    t.m_amount = r.truncatedOr("amount", 0);
    t.m_currency = r.stringOr("currency", QStringLiteral("IRR"));
    t.m_gateway = r.stringOr("gateway", {});
    t.m_status = r.stringOr("status", QStringLiteral("pending"));
    t.m_paidAt = isoDate(r, "paid_at");
    t.m_createdAt = isoDate(r, "created_at");
    // Only the plan's name is kept. Without a plan object m_planName stays unset and title() falls
    // back to the gateway.
    if (const json::object *plan = r.objectIfObject("plan")) {
        const JsonReader p(*plan, r.childPath("plan"));
        t.m_planName = p.optString("name");
    }
    return t;
}

QString PaymentTransaction::formattedAmount() const
{
    return formatWholeNumber(m_amount);
}

QString PaymentTransaction::title() const
{
    return m_planName ? *m_planName : m_gateway.toUpper();
}

QString PaymentTransaction::dateText() const
{
    if (m_paidAt)
        return slashDate(*m_paidAt);
    if (m_createdAt)
        return slashDate(*m_createdAt);
    return {};
}

QString slashDate(const QDateTime &when)
{
    // The date as the service wrote it: no move to local time; the language's digits, like the amounts beside it.
    const QDate d = when.date();
    // Each arg() fills the lowest marker left, so the order must stay year, month, day: 5 March
    // 2024 gives 2024/03/05 before localDigits.
    return localDigits(QStringLiteral("%1/%2/%3")
                           .arg(d.year())
                           .arg(d.month(), 2, 10, QLatin1Char('0'))
                           .arg(d.day(), 2, 10, QLatin1Char('0')));
}

} // namespace lu
