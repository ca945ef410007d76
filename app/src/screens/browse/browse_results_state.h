// A genre's or a category's titles, split into movies and series, loaded once when the page opens.
#pragma once

#include "core/page_load.h"
#include "models/media_item.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

namespace lu {

class BrowseResultsState : public PageLoad
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList movies READ moviesVariant NOTIFY statusChanged)
    Q_PROPERTY(QVariantList series READ seriesVariant NOTIFY statusChanged)

public:
    using Listing = std::pair<QList<MediaItem>, QList<MediaItem>>;
    using Fetch = std::function<QCoro::Task<Listing>()>;

    explicit BrowseResultsState(QObject *parent = nullptr);

    // "genre" or "category", and its slug; loading starts at once.
    Q_INVOKABLE void show(const QString &kind, const QString &slug);
    // Tests hand in their own listing.
    void setFetch(Fetch fetch);

    const QList<MediaItem> &movies() const { return m_movies; }
    const QList<MediaItem> &seriesList() const { return m_series; }

protected:
    QCoro::Task<> fetch(Attempt attempt) override;

private:
    QVariantList moviesVariant() const { return variantList(m_movies); }
    QVariantList seriesVariant() const { return variantList(m_series); }

    Fetch m_fetch;
    QList<MediaItem> m_movies;
    QList<MediaItem> m_series;
};

} // namespace lu
