/*
 * Reads a genre from JSON into an immutable record that copies share, and works out its tile
 * colour. The colour stays as text in the record and is parsed whenever accentColor() is called,
 * so a bad colour does not fail the genre but falls back to the brand colour.
 */
#include "models/genre.h"

#include "core/theme.h"

namespace lu {

struct Genre::Data
{
    QString name;
    QString slug;
    std::optional<QString> color;

    bool operator==(const Data &) const = default;
};

Genre::Genre()
{
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

Genre Genre::fromJson(const json::object &object, const JsonPath &path)
{
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    Genre result;
    result.d = std::make_shared<const Data>(Data{
        .name = r.stringOr("name", {}),
        .slug = r.stringOr("slug", {}),
        .color = r.optString("color"),
    });
    return result;
}

const QString &Genre::name() const { return d->name; }
const QString &Genre::slug() const { return d->slug; }
const std::optional<QString> &Genre::color() const { return d->color; }

QColor Genre::accentColor() const
{
    return accentColorOf(d->color);
}

QColor Genre::accentColorOf(const std::optional<QString> &color)
{
    if (!color)
        return brand::primary;
    QString hex = *color;
    hex.remove(QLatin1Char('#'));
    // Six digits carry no alpha, so FF makes them opaque: "#1A2B3C" becomes "FF1A2B3C". Other
    // lengths, such as "#abc", end in the fallback below.
    if (hex.size() == 6)
        hex.prepend(QLatin1String("FF"));
    if (hex.size() != 8)
        return brand::primary;
    // Checked by hand: the number parser would also take a "0x" prefix, a sign or spaces.
    QRgb argb = 0;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return brand::primary;
        // Moves the earlier digits up four bits and adds the new one: "1A" gives 1, then 1 * 16 +
        // 10 = 26. Eight digits fill the 32 bits exactly.
        argb = (argb << 4) | QRgb(digit);
    }
    // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it.
    return QColor::fromRgba(argb);
}

bool Genre::operator==(const Genre &other) const
{
    return d == other.d || *d == *other.d;
}

} // namespace lu
