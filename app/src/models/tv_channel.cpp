/*
 * Holds a live channel behind a shared pointer to constant Data, so copies are cheap and share
 * their strings. fromJson replaces the empty Data set by the constructor with a filled one, and
 * the getters read through the pointer.
 */
#include "models/tv_channel.h"

namespace lu {

struct TvChannel::Data
{
    QString name;
    std::optional<QString> logoUrl;
    QString streamUrl;

    bool operator==(const Data &) const = default;
};

TvChannel::TvChannel()
{
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

TvChannel TvChannel::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    // Checked but not stored, like the id above it.
    r.checkString("category");
    TvChannel result;
    result.d = std::make_shared<const Data>(Data{
        .name = r.stringOr("name", {}),
        .logoUrl = r.optString("logo_url"),
        .streamUrl = r.stringOr("stream_url", {}),
    });
    return result;
}

const QString &TvChannel::name() const { return d->name; }
const std::optional<QString> &TvChannel::logoUrl() const { return d->logoUrl; }
const QString &TvChannel::streamUrl() const { return d->streamUrl; }

bool TvChannel::operator==(const TvChannel &other) const
{
    // The pointer test spares copies the field comparison; channels parsed apart are equal when
    // their fields are.
    return d == other.d || *d == *other.d;
}

} // namespace lu
