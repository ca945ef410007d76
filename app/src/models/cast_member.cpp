/*
 * Reads one cast entry from JSON into an immutable record that copies share. fromJson builds a
 * complete record before the result points at it, so a failed read leaves no half-filled member
 * behind.
 */
#include "models/cast_member.h"

namespace lu {

struct CastMember::Data
{
    qint64 id = 0;
    QString name;
    std::optional<QString> character;
    std::optional<QString> photoUrl;

    bool operator==(const Data &) const = default;
};

CastMember::CastMember()
{
    // Shared by every default member, with id 0 and empty texts, so the getters have a record to
    // dereference.
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

CastMember CastMember::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    CastMember result;
    result.d = std::make_shared<const Data>(Data{
        .id = r.requiredInt("id"),
        .name = r.stringOr("name", {}),
        .character = r.optString("character"),
        .photoUrl = r.optString("photo_url"),
    });
    return result;
}

qint64 CastMember::id() const { return d->id; }
const QString &CastMember::name() const { return d->name; }
const std::optional<QString> &CastMember::character() const { return d->character; }
const std::optional<QString> &CastMember::photoUrl() const { return d->photoUrl; }

bool CastMember::operator==(const CastMember &other) const
{
    // Copies of one record match by pointer; others need all four fields equal.
    return d == other.d || *d == *other.d;
}

} // namespace lu
