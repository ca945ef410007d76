/*
 * Builds immutable actor records and the actor page's answer from JSON. Both classes hold a shared
 * pointer to const data, so a copy shares the record and nothing alters it later; reading means
 * filling a new record and pointing at that. ActorDetail reads its required actor before its
 * titles, so a bad actor ends the read before the list is looked at.
 */
#include "models/actor.h"

namespace lu {

struct Actor::Data
{
    QString name;
    std::optional<QString> photoUrl;
    std::optional<QString> bio;

    bool operator==(const Data &) const = default;
};

Actor::Actor()
{
    // One empty record serves every default actor; the getters dereference d without a check, so
    // it needs a target from the start.
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

Actor Actor::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    Actor result;
    result.d = std::make_shared<const Data>(Data{
        .name = r.stringOr("name", {}),
        .photoUrl = r.optString("photo_url"),
        .bio = r.optString("bio", kMaxLongText),
    });
    return result;
}

const QString &Actor::name() const { return d->name; }
const std::optional<QString> &Actor::photoUrl() const { return d->photoUrl; }
const std::optional<QString> &Actor::bio() const { return d->bio; }

bool Actor::operator==(const Actor &other) const
{
    // The pointer test settles copies of one record cheaply; actors parsed separately are compared
    // field by field.
    return d == other.d || *d == *other.d;
}

struct ActorDetail::Data
{
    Actor actor;
    QList<MediaItem> titles;
};

ActorDetail::ActorDetail()
{
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

ActorDetail::ActorDetail(Actor actor, QList<MediaItem> titles)
    : d(std::make_shared<const Data>(Data{std::move(actor), std::move(titles)}))
{
}

ActorDetail ActorDetail::fromJson(const json::object &object, const JsonPath &path)
{
    Actor actor = Actor::fromJson(requiredObject(object, "actor", path), path.child("actor"));
    // A missing key gives a null pointer here, which goes on to lenientList as it is.
    const json::value *titles = object.if_contains("titles");
    return ActorDetail(std::move(actor), lenientList<MediaItem>(titles, path.child("titles")));
}

const Actor &ActorDetail::actor() const { return d->actor; }
const QList<MediaItem> &ActorDetail::titles() const { return d->titles; }

} // namespace lu
