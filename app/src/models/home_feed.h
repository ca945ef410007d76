// The home page's answer: a featured title and the rails below it.
#pragma once

#include "models/json_reader.h"
#include "models/media_item.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lu {

class ContentRail
{
    Q_GADGET
    QML_VALUE_TYPE(contentRail)
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariantList items READ itemsVariant CONSTANT)

public:
    ContentRail();
    static ContentRail fromJson(const json::object &object, const JsonPath &path = {});

    const QString &key() const;   // known keys get a translated title and a fixed place
    const QString &title() const; // the service's title, for unknown keys
    const QList<MediaItem> &items() const;

private:
    QVariantList itemsVariant() const { return variantList(items()); }

    struct Data;
    std::shared_ptr<const Data> d;
};

class HomeFeed
{
    Q_GADGET
    QML_VALUE_TYPE(homeFeed)
    Q_PROPERTY(QVariant featured READ featuredVariant CONSTANT)
    Q_PROPERTY(QVariantList rails READ railsVariant CONSTANT)

public:
    HomeFeed();
    static HomeFeed fromJson(const json::object &object, const JsonPath &path = {});

    const std::optional<MediaItem> &featured() const;
    const QList<ContentRail> &rails() const;

private:
    QVariant featuredVariant() const { return optionalVariant(featured()); }
    QVariantList railsVariant() const { return variantList(rails()); }

    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace lu
