/*
 * Reads one catalogue title from JSON into a shared, immutable Data and derives its display texts,
 * stream and key from it. fromJson is the only place that fills the fields; afterwards the
 * accessors just hand them out, and the label methods compute their text anew on each call. Only
 * the id is required of the title's own fields. Other absent fields get a default or stay empty,
 * but a wrong type usually throws a ParseError and no item results.
 */
#include "models/media_item.h"

#include "models/category_model.h"

namespace lu {

// fromJson fills this with designated initializers, which must follow the declaration order here;
// move a field and its initializer has to move too.
struct MediaItem::Data
{
    qint64 id = 0;
    MediaType type = MediaType::movie;
    QString title;
    QString slug;
    std::optional<QString> overview;
    std::optional<QString> posterUrl;
    std::optional<QString> backdropUrl;
    std::optional<QString> trailerUrl;
    std::optional<QString> videoUrl;
    std::optional<qint64> year;
    std::optional<qint64> duration;
    double rating = 0.0;
    std::optional<QString> certification;
    std::optional<qint64> seasonsCount;
    bool isFree = false;
    // This default serves the empty item only. fromJson passes its own fallback of true, so change
    // both together.
    bool downloadEnabled = true;
    QList<Genre> genres;
    QList<Episode> episodes;
    QList<Subtitle> subtitles;
    std::optional<WatchProgress> progress;
    QList<CastMember> cast;
    std::optional<RecommendStats> recommendations;
    std::optional<bool> myRecommendation;
};

MediaItem::MediaItem()
{
    // Shared by all default-constructed items, which therefore read as a movie with id 0 and no
    // texts.
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

MediaItem MediaItem::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    // These two are optional extras: a value that is not an object is treated as absent. Once it
    // is an object, though, an error thrown while reading it fails the whole item.
    const json::object *progress = r.objectIfObject("progress");
    const json::object *recommendations = r.objectIfObject("recommendations");

    MediaItem result;
    // The initializers run in order, so a missing id fails before anything else in this list is
    // read. The type is a series only for exactly "series"; a missing or unknown text gives a
    // movie, while a type that is not a string throws.
    result.d = std::make_shared<const Data>(Data{
        .id = r.requiredInt("id"),
        .type = r.optString("type") == QLatin1String("series") ? MediaType::series : MediaType::movie,
        .title = r.stringOr("title", {}),
        .slug = r.stringOr("slug", {}),
        .overview = r.optString("overview", kMaxLongText),
        .posterUrl = r.optString("poster_url"),
        .backdropUrl = r.optString("backdrop_url"),
        .trailerUrl = r.optString("trailer_url"),
        .videoUrl = r.optString("video_url"),
        .year = r.optInt("year"),
        .duration = r.optInt("duration"),
        .rating = r.numberOr("rating", 0.0),
        .certification = r.optString("certification"),
        .seasonsCount = r.optInt("seasons_count"),
        .isFree = r.boolOr("is_free", false),
        .downloadEnabled = r.boolOr("download_enabled", true),
        .genres = r.list<Genre>("genres"),
        .episodes = r.list<Episode>("episodes"),
        .subtitles = r.list<Subtitle>("subtitles"),
        .progress = progress ? std::optional(WatchProgress::fromJson(*progress, r.childPath("progress")))
                             : std::nullopt,
        .cast = r.list<CastMember>("cast"),
        .recommendations =
            recommendations
                ? std::optional(RecommendStats::fromJson(*recommendations, r.childPath("recommendations")))
                : std::nullopt,
        .myRecommendation = r.optBool("my_recommendation"),
    });

    // Sent by the service and unused here, but a wrong type still means a broken answer.
    r.checkString("tagline");
    r.checkString("status");
    r.checkBool("is_featured");
    r.checkBool("is_trending");
    // Parsed only for its errors: the result is dropped, but a ParseError thrown in there still
    // fails the title. A category that is not an object is skipped.
    if (const json::object *category = r.objectIfObject("category"))
        (void)CategoryModel::fromJson(*category, r.childPath("category"));
    return result;
}

qint64 MediaItem::id() const { return d->id; }
MediaType MediaItem::type() const { return d->type; }
const QString &MediaItem::title() const { return d->title; }
const QString &MediaItem::slug() const { return d->slug; }
const std::optional<QString> &MediaItem::overview() const { return d->overview; }
const std::optional<QString> &MediaItem::posterUrl() const { return d->posterUrl; }
const std::optional<QString> &MediaItem::backdropUrl() const { return d->backdropUrl; }
const std::optional<QString> &MediaItem::trailerUrl() const { return d->trailerUrl; }
const std::optional<QString> &MediaItem::videoUrl() const { return d->videoUrl; }
std::optional<qint64> MediaItem::year() const { return d->year; }
std::optional<qint64> MediaItem::duration() const { return d->duration; }
double MediaItem::rating() const { return d->rating; }
const std::optional<QString> &MediaItem::certification() const { return d->certification; }
std::optional<qint64> MediaItem::seasonsCount() const { return d->seasonsCount; }
bool MediaItem::isFree() const { return d->isFree; }
bool MediaItem::downloadEnabled() const { return d->downloadEnabled; }
const QList<Genre> &MediaItem::genres() const { return d->genres; }
const QList<Episode> &MediaItem::episodes() const { return d->episodes; }
const QList<Subtitle> &MediaItem::subtitles() const { return d->subtitles; }
const std::optional<WatchProgress> &MediaItem::progress() const { return d->progress; }
const QList<CastMember> &MediaItem::cast() const { return d->cast; }
const std::optional<RecommendStats> &MediaItem::recommendations() const { return d->recommendations; }
std::optional<bool> MediaItem::myRecommendation() const { return d->myRecommendation; }

QString MediaItem::typeLabel() const
{
    return isSeries() ? QStringLiteral("Series") : QStringLiteral("Movie");
}

// Fixed English in every language (" Season", "h", "m"), like typeLabel: not translation keys.
QString MediaItem::durationLabel() const
{
    if (isSeries()) {
        // A series without a count is shown as "1 Season"; its duration is not looked at.
        const qint64 seasons = d->seasonsCount.value_or(1);
        return QString::number(seasons) + (seasons >= 2 ? QStringLiteral(" Seasons") : QStringLiteral(" Season"));
    }
    if (!d->duration)
        return {};
    const qint64 minutes = *d->duration;
    // 125 minutes give 2 and 5, so "2h 5m"; 120 give "2h 0m", and 45 leave no hours and become
    // "45m".
    const qint64 hours = minutes / 60;
    const qint64 rest = (minutes % 60 + 60) % 60; // a negative duration still shows 0..59 minutes
    if (hours <= 0)
        return QString::number(rest) + QLatin1Char('m');
    return QString::number(hours) + QStringLiteral("h ") + QString::number(rest) + QLatin1Char('m');
}

std::optional<QString> MediaItem::primaryStream() const
{
    // An empty address counts as no video, so the search goes on.
    if (d->videoUrl && !d->videoUrl->isEmpty())
        return d->videoUrl;
    // The trailer is used only when there are no episodes. With episodes, the first one in the
    // answer's order decides, even if it has no stream of its own.
    if (d->episodes.isEmpty())
        return d->trailerUrl;
    return d->episodes.first().videoUrl();
}

// Also supplies the prefix of libraryKey, so changing these words changes the keys as well.
QString MediaItem::typeName(MediaType type)
{
    return type == MediaType::series ? QStringLiteral("series") : QStringLiteral("movie");
}

QString MediaItem::libraryKey() const
{
    // The type is part of the key so that a movie and a series with the same id stay apart.
    return typeName(d->type) + QLatin1Char(':') + QString::number(d->id);
}

} // namespace lu
