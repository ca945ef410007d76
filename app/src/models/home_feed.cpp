/*
 * Builds immutable feed records from the home answer's JSON. HomeFeed::fromJson reads the featured
 * title and has ContentRail::fromJson read each element of "rails", which reads its own items as
 * MediaItem. A ParseError from any level passes straight through, so one unreadable title means no
 * feed at all.
 */
#include "models/home_feed.h"

namespace lu {

struct ContentRail::Data
{
    QString key;
    QString title;
    QList<MediaItem> items;
};

ContentRail::ContentRail()
{
    // Default-constructed rails share this one empty Data, so the accessors can dereference d
    // without a null check.
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

ContentRail ContentRail::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    ContentRail result;
    result.d = std::make_shared<const Data>(Data{
        .key = r.stringOr("key", {}),
        .title = r.stringOr("title", {}),
        .items = r.list<MediaItem>("items"),
    });
    return result;
}

const QString &ContentRail::key() const { return d->key; }
const QString &ContentRail::title() const { return d->title; }
const QList<MediaItem> &ContentRail::items() const { return d->items; }

struct HomeFeed::Data
{
    std::optional<MediaItem> featured;
    QList<ContentRail> rails;
};

HomeFeed::HomeFeed()
{
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

HomeFeed HomeFeed::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    // A featured value that is not an object counts as absent, whereas rails that are not a list
    // fail the feed.
    const json::object *featured = r.objectIfObject("featured");
    HomeFeed result;
    result.d = std::make_shared<const Data>(Data{
        .featured = featured ? std::optional(MediaItem::fromJson(*featured, r.childPath("featured"))) : std::nullopt,
        .rails = r.list<ContentRail>("rails"),
    });
    return result;
}

const std::optional<MediaItem> &HomeFeed::featured() const { return d->featured; }
const QList<ContentRail> &HomeFeed::rails() const { return d->rails; }

} // namespace lu
