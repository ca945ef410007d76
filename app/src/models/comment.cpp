/*
 * Reads a viewer's comment from JSON into an immutable record that copies share. The writer's name
 * is settled before the record is built, because the record is const from then on.
 */
#include "models/comment.h"

namespace lu {

struct Comment::Data
{
    QString body;
    bool isSpoiler = false;
    QString name;

    bool operator==(const Data &) const = default;
};

Comment::Comment()
{
    // Carries the same fallback name that fromJson uses, so a default comment also shows a name;
    // change both together.
    static const auto empty = std::make_shared<const Data>(Data{.name = QStringLiteral("User")});
    d = empty;
}

Comment Comment::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    // Not shown, but a date that is not a text is a broken record.
    r.checkString("created_at");
    // Stays in place in two cases: there is no user object, or that object has no name.
    QString name = QStringLiteral("User");
    if (const json::object *user = r.objectIfObject("user")) {
        const JsonReader u(*user, r.childPath("user"));
        if (const std::optional<QString> given = u.optString("name"))
            name = *given;
    }
    Comment result;
    result.d = std::make_shared<const Data>(Data{
        .body = r.stringOr("body", {}, kMaxLongText),
        .isSpoiler = r.boolOr("is_spoiler", false),
        .name = std::move(name),
    });
    return result;
}

const QString &Comment::body() const { return d->body; }
bool Comment::isSpoiler() const { return d->isSpoiler; }
const QString &Comment::name() const { return d->name; }

bool Comment::operator==(const Comment &other) const
{
    // Compares body, spoiler flag and name; the id is not kept, so two comments alike in these are
    // equal.
    return d == other.d || *d == *other.d;
}

} // namespace lu
