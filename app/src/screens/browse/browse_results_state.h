// A genre's or a category's titles, split into movies and series, loaded once when the page opens.
#pragma once

#include "models/media_item.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

namespace lu {

class BrowseResultsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList movies READ moviesVariant NOTIFY changed)
    Q_PROPERTY(QVariantList series READ seriesVariant NOTIFY changed)

public:
    using Listing = std::pair<QList<MediaItem>, QList<MediaItem>>;
    using Fetch = std::function<QCoro::Task<Listing>()>;

    explicit BrowseResultsState(QObject *parent = nullptr);

    // "genre" or "category", and its slug; a retry asks again.
    Q_INVOKABLE void show(const QString &kind, const QString &slug);
    Q_INVOKABLE void retry();
    // Tests hand in their own listing.
    void setFetch(Fetch fetch);

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QString errorText() const { return m_error; }
    const QList<MediaItem> &movies() const { return m_movies; }
    const QList<MediaItem> &seriesList() const { return m_series; }

signals:
    void changed();

private:
    QCoro::Task<> fetch();
    QVariantList moviesVariant() const { return variantList(m_movies); }
    QVariantList seriesVariant() const { return variantList(m_series); }

    Fetch m_fetch;
    int m_generation = 0;
    bool m_loading = false;
    bool m_failed = false;
    QString m_error;
    QList<MediaItem> m_movies;
    QList<MediaItem> m_series;
};

} // namespace lu
