/*
 * Keeps a subtitle track behind a shared pointer to constant Data, so copying a Subtitle copies a
 * pointer and not four strings. The getters follow d without a test, which is why the default
 * constructor must set it.
 */
#include "models/subtitle.h"

namespace lu {

struct Subtitle::Data
{
    QString language;
    QString label;
    QString url;
    QString format = QStringLiteral("vtt");

    bool operator==(const Data &) const = default;
};

Subtitle::Subtitle()
{
    // Built once and shared by default-built subtitles, which therefore need no allocation of
    // their own.
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

Subtitle Subtitle::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    Subtitle result;
    result.d = std::make_shared<const Data>(Data{
        .language = r.stringOr("language", {}),
        .label = r.stringOr("label", {}),
        .url = r.stringOr("url", {}),
        .format = r.stringOr("format", QStringLiteral("vtt")),
    });
    return result;
}

const QString &Subtitle::language() const { return d->language; }
const QString &Subtitle::label() const { return d->label; }
const QString &Subtitle::url() const { return d->url; }
const QString &Subtitle::format() const { return d->format; }

bool Subtitle::operator==(const Subtitle &other) const
{
    // Copies share one Data and are settled by the pointer test; separately parsed tracks are
    // compared string by string.
    return d == other.d || *d == *other.d;
}

} // namespace lu
