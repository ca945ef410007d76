/*
 * Reads a catalogue category from JSON into an immutable record that copies share, with getters
 * that return references into it.
 */
#include "models/category_model.h"

namespace lu {

struct CategoryModel::Data
{
    QString name;
    QString slug;
    std::optional<QString> description;

    bool operator==(const Data &) const = default;
};

CategoryModel::CategoryModel()
{
    // Created once on first use and shared by all default categories.
    static const auto empty = std::make_shared<const Data>();
    d = empty;
}

CategoryModel CategoryModel::fromJson(const json::object &object, const JsonPath &path)
{
    // The id must be there as an integer, but is not kept, so equality later rests on name, slug
    // and description.
    const JsonReader r(object, path);
    (void)r.requiredInt("id");
    CategoryModel result;
    result.d = std::make_shared<const Data>(Data{
        .name = r.stringOr("name", {}),
        .slug = r.stringOr("slug", {}),
        .description = r.optString("description", kMaxLongText),
    });
    return result;
}

const QString &CategoryModel::name() const { return d->name; }
const QString &CategoryModel::slug() const { return d->slug; }
const std::optional<QString> &CategoryModel::description() const { return d->description; }

bool CategoryModel::operator==(const CategoryModel &other) const
{
    // The pointer test spares comparing a long description between copies.
    return d == other.d || *d == *other.d;
}

} // namespace lu
