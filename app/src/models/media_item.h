// One title of the catalogue: a movie or a series, as summary or full record.
#pragma once

#include "models/cast_member.h"
#include "models/episode.h"
#include "models/genre.h"
#include "models/json_reader.h"
#include "models/recommend_stats.h"
#include "models/subtitle.h"
#include "models/watch_progress.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

// Deliberately no operator==: two readings of one title are different values; match titles by libraryKey().
class MediaItem
{
    // Properties with an optional or list behind them are read through the private ...Variant
    // methods, which convert to types QML can handle. All are CONSTANT: an item never changes in
    // place, so new data reaches QML only as a new item.
    Q_GADGET
    QML_VALUE_TYPE(mediaItem)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(lu::MediaItem::MediaType type READ type CONSTANT)
    Q_PROPERTY(bool isSeries READ isSeries CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString slug READ slug CONSTANT)
    Q_PROPERTY(QVariant overview READ overviewVariant CONSTANT)
    Q_PROPERTY(QVariant posterUrl READ posterUrlVariant CONSTANT)
    Q_PROPERTY(QVariant backdropUrl READ backdropUrlVariant CONSTANT)
    Q_PROPERTY(QVariant trailerUrl READ trailerUrlVariant CONSTANT)
    Q_PROPERTY(QVariant videoUrl READ videoUrlVariant CONSTANT)
    Q_PROPERTY(QVariant year READ yearVariant CONSTANT)
    Q_PROPERTY(QVariant duration READ durationVariant CONSTANT)
    Q_PROPERTY(double rating READ rating CONSTANT)
    Q_PROPERTY(QVariant certification READ certificationVariant CONSTANT)
    Q_PROPERTY(QVariant seasonsCount READ seasonsCountVariant CONSTANT)
    Q_PROPERTY(bool isFree READ isFree CONSTANT)
    Q_PROPERTY(bool downloadEnabled READ downloadEnabled CONSTANT)
    Q_PROPERTY(QVariantList genres READ genresVariant CONSTANT)
    Q_PROPERTY(QVariantList episodes READ episodesVariant CONSTANT)
    Q_PROPERTY(QVariantList subtitles READ subtitlesVariant CONSTANT)
    Q_PROPERTY(QVariant progress READ progressVariant CONSTANT)
    Q_PROPERTY(QVariantList cast READ castVariant CONSTANT)
    Q_PROPERTY(QVariant recommendations READ recommendationsVariant CONSTANT)
    Q_PROPERTY(QVariant myRecommendation READ myRecommendationVariant CONSTANT)
    Q_PROPERTY(QString typeLabel READ typeLabel CONSTANT)
    Q_PROPERTY(QString durationLabel READ durationLabel CONSTANT)
    Q_PROPERTY(QVariant primaryStream READ primaryStreamVariant CONSTANT)
    Q_PROPERTY(QString libraryKey READ libraryKey CONSTANT)

public:
    // Has no value for an unknown type, since fromJson maps every text other than "series" to
    // movie.
    enum class MediaType { movie, series };
    Q_ENUM(MediaType)

    MediaItem();
    // Throws ParseError when the id is missing or a field has the wrong type. The path serves only
    // to say where in the answer the error sits.
    static MediaItem fromJson(const json::object &object, const JsonPath &path = {});

    qint64 id() const;
    MediaType type() const;
    bool isSeries() const { return type() == MediaType::series; }
    // The accessors that return references point into the shared Data. Keep a copy of the item, or
    // of the value, for as long as the reference is used.
    const QString &title() const;
    const QString &slug() const;
    // Absent and empty are different here: an empty text in the answer stays a present, empty
    // string. Overviews are cut at kMaxLongText, the addresses below at kMaxShortText.
    const std::optional<QString> &overview() const;
    const std::optional<QString> &posterUrl() const;
    const std::optional<QString> &backdropUrl() const;
    const std::optional<QString> &trailerUrl() const;
    const std::optional<QString> &videoUrl() const;
    // Any integer from the answer is taken over; no range is checked for the year, the duration or
    // the season count.
    std::optional<qint64> year() const;
    std::optional<qint64> duration() const; // minutes
    // 0.0 when the answer has no rating, so a missing one cannot be told from a real zero.
    double rating() const;
    const std::optional<QString> &certification() const;
    std::optional<qint64> seasonsCount() const;
    bool isFree() const;
    // True when the answer says nothing, whereas isFree is false in that case.
    bool downloadEnabled() const;
    // Missing, null and an empty list all read as an empty list, and the elements keep the
    // answer's order.
    const QList<Genre> &genres() const;
    const QList<Episode> &episodes() const;
    const QList<Subtitle> &subtitles() const;
    // Also absent when the answer's value is not an object.
    const std::optional<WatchProgress> &progress() const;
    const QList<CastMember> &cast() const;
    const std::optional<RecommendStats> &recommendations() const;
    // Testing the optional itself only tells whether there is a vote: a vote against is present
    // and holds false, so look at the value as well.
    std::optional<bool> myRecommendation() const; // true recommends, false does not, absent: no vote

    QString typeLabel() const;     // fixed English, not translated
    QString durationLabel() const; // "3 Seasons", "2h 5m", "45m", or "" for a movie without a duration
    std::optional<QString> primaryStream() const; // what the banner's play button plays
    // Depends on type and id alone, so it stays the same when a later answer brings another title
    // or slug.
    QString libraryKey() const;    // "movie:12" or "series:7"

    static QString typeName(MediaType type); // "movie" or "series", as sent in "media_type"

private:
    // A present but empty text becomes a valid QVariant holding an empty string; only an absent
    // one reads as undefined.
    QVariant overviewVariant() const { return optionalVariant(overview()); }
    QVariant posterUrlVariant() const { return optionalVariant(posterUrl()); }
    QVariant backdropUrlVariant() const { return optionalVariant(backdropUrl()); }
    QVariant trailerUrlVariant() const { return optionalVariant(trailerUrl()); }
    QVariant videoUrlVariant() const { return optionalVariant(videoUrl()); }
    QVariant yearVariant() const { return optionalVariant(year()); }
    QVariant durationVariant() const { return optionalVariant(duration()); }
    QVariant certificationVariant() const { return optionalVariant(certification()); }
    QVariant seasonsCountVariant() const { return optionalVariant(seasonsCount()); }
    // Builds a new list on each read, wrapping every element. A script that loops over such a
    // property should read it once into a variable.
    QVariantList genresVariant() const { return variantList(genres()); }
    QVariantList episodesVariant() const { return variantList(episodes()); }
    QVariantList subtitlesVariant() const { return variantList(subtitles()); }
    QVariant progressVariant() const { return optionalVariant(progress()); }
    QVariantList castVariant() const { return variantList(cast()); }
    QVariant recommendationsVariant() const { return optionalVariant(recommendations()); }
    QVariant myRecommendationVariant() const { return optionalVariant(myRecommendation()); }
    QVariant primaryStreamVariant() const { return optionalVariant(primaryStream()); }

    struct Data;
    // Copies of an item share this Data, so copying costs a reference count rather than the texts
    // and lists. Data is complete only in the .cpp, which is why the accessors that reach into it
    // are defined there.
    std::shared_ptr<const Data> d;
};

using MediaType = MediaItem::MediaType;

} // namespace lu
