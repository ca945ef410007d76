/*
 * Reads single notifications and the whole notification answer from JSON. NotificationsResult
 * checks the outer shape itself and leaves the entries to AppNotification::fromJson through
 * lenientList. Marking as read makes a changed copy.
 */
#include "models/app_notification.h"

namespace lu {

AppNotification AppNotification::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    AppNotification n;
    n.m_id = r.requiredInt("id");
    n.m_title = r.stringOr("title", {});
    n.m_body = r.stringOr("body", {}, kMaxLongText);
    n.m_targetType = r.optString("target_type");
    n.m_targetSlug = r.optString("target_slug");
    if (const std::optional<QString> created = r.optString("created_at")) {
        // A text that is no ISO date leaves createdAt unset and the entry still counts.
        const QDateTime parsed = QDateTime::fromString(*created, Qt::ISODateWithMs);
        if (parsed.isValid())
            n.m_createdAt = parsed;
    }
    n.m_read = r.boolOr("read", false);
    return n;
}

AppNotification AppNotification::markedRead() const
{
    // This object stays unread; the caller has to put the returned copy in its place.
    AppNotification copy = *this;
    copy.m_read = true;
    return copy;
}

NotificationsResult NotificationsResult::fromJson(const json::object &answer)
{
    const JsonReader r(answer);
    const json::value *data = r.find("data");
    // Only a value that is present and not a list throws; without data the null pointer goes on to
    // lenientList.
    if (data && !data->is_array())
        detail::throwExpected(QStringLiteral("data"), "list");
    NotificationsResult result;
    result.items = lenientList<AppNotification>(data, QStringLiteral("data"));
    if (const json::value *unread = r.find("unread"); unread && !unread->is_number())
        detail::throwExpected(QStringLiteral("unread"), "number");
    // Reached with a number or nothing: 3.9 gives 3, a missing count gives 0.
    result.unread = r.truncatedOr("unread", 0);
    return result;
}

} // namespace lu
