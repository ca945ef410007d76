// A category of the catalogue (a curated collection with its own page).
#pragma once

#include "models/json_reader.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

// A value type for QML over a shared const record; copies are cheap and show the same category.
class CategoryModel
{
    Q_GADGET
    QML_VALUE_TYPE(categoryModel)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString slug READ slug CONSTANT)
    Q_PROPERTY(QVariant description READ descriptionVariant CONSTANT)

public:
    // Name and slug are empty and the description is none, so the getters work on it.
    CategoryModel();
    static CategoryModel fromJson(const json::object &object, const JsonPath &path = {});

    const QString &name() const;
    const QString &slug() const;
    const std::optional<QString> &description() const;

    bool operator==(const CategoryModel &other) const;

private:
    // Lets QML see a description that may be missing, as it cannot read a std::optional.
    QVariant descriptionVariant() const { return optionalVariant(description()); }

    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
