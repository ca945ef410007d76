/*
 * Reads an episode and its subtitles from JSON into one immutable record that copies share. The
 * fields that can be missing either have a fallback or stay unset, while the id is required. The
 * subtitles are part of the record, so they count in equality as well.
 */
#include "models/episode.h"

namespace lu {

struct Episode::Data
{
    qint64 id = 0;
    // These initial values serve the default episode only; fromJson sets every field and repeats
    // the same fallbacks (season 1, number 0, downloads on), so change both together.
    qint64 season = 1;
    qint64 episodeNumber = 0;
    QString title;
    std::optional<QString> stillUrl;
    std::optional<QString> videoUrl;
    std::optional<qint64> duration;
    std::optional<qint64> introEnd;
    bool downloadEnabled = true;
    QList<Subtitle> subtitles;

    bool operator==(const Data &) const = default;
};

Episode::Episode()
{
    // One record for all default episodes, made on first use.
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

Episode Episode::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    // Checked for its type but not kept.
    r.checkString("overview");
    Episode result;
    result.d = std::make_shared<const Data>(Data{
        .id = r.requiredInt("id"),
        .season = r.intOr("season", 1),
        .episodeNumber = r.intOr("episode_number", 0),
        .title = r.stringOr("title", {}),
        .stillUrl = r.optString("still_url"),
        .videoUrl = r.optString("video_url"),
        .duration = r.optInt("duration"),
        .introEnd = r.optInt("intro_end"),
        .downloadEnabled = r.boolOr("download_enabled", true),
        .subtitles = r.list<Subtitle>("subtitles"),
    });
    return result;
}

qint64 Episode::id() const { return d->id; }
qint64 Episode::season() const { return d->season; }
qint64 Episode::episodeNumber() const { return d->episodeNumber; }
const QString &Episode::title() const { return d->title; }
const std::optional<QString> &Episode::stillUrl() const { return d->stillUrl; }
const std::optional<QString> &Episode::videoUrl() const { return d->videoUrl; }
// Returned by value, since an optional number is small; the texts and the list go out as
// references into the record.
std::optional<qint64> Episode::duration() const { return d->duration; }
std::optional<qint64> Episode::introEnd() const { return d->introEnd; }
bool Episode::downloadEnabled() const { return d->downloadEnabled; }
const QList<Subtitle> &Episode::subtitles() const { return d->subtitles; }

bool Episode::operator==(const Episode &other) const
{
    // Copies of one record are equal without walking through the subtitles.
    return d == other.d || *d == *other.d;
}

} // namespace lu
