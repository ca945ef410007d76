/*
 * Builds a Plan from its JSON record, with a fallback for most fields, and formats its price as a
 * whole number.
 */
#include "models/plan.h"

#include "models/number_format.h"

#include <boost/json/serialize.hpp>

namespace lu {

Plan Plan::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    Plan plan;
    plan.m_name = r.stringOr("name", {});
    plan.m_slug = r.stringOr("slug", {});
    plan.m_description = r.optString("description", kMaxLongText);
    plan.m_price = r.truncatedOr("price", 0);
    plan.m_currency = r.stringOr("currency", QStringLiteral("IRR"));
    // Clamped while still 64 bits wide, so the cast to int cannot overflow: -5 becomes 0 and
    // 5000000000 becomes 1000000.
    plan.m_durationDays = int(std::clamp<qint64>(r.truncatedOr("duration_days", 30), 0, 1'000'000));
    // A missing or null list leaves m_features empty; any other value that is not an array is
    // reported with its path.
    if (const json::value *features = r.find("features"); features && !features->is_null()) {
        const json::array *list = features->if_array();
        if (!list)
            detail::throwExpected(r.childPath("features"), "list");
        for (const json::value &f : *list) {
            // An element that is not a string is kept as its JSON text, so the number 5 becomes
            // "5", under the same length limit.
            if (const json::string *s = f.if_string())
                plan.m_features << shortenedText(std::string_view(s->data(), s->size()), kMaxShortText);
            else
                plan.m_features << shortenedText(json::serialize(f), kMaxShortText);
        }
    }
    return plan;
}

QString Plan::formattedPrice() const
{
    return formatWholeNumber(m_price);
}

} // namespace lu
