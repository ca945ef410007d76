// The catalogue's genres and categories, for the genres and categories tabs and the search filters.
#pragma once

#include "core/holders.h"
#include "models/category_model.h"
#include "models/genre.h"
#include "providers/home_provider.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace lu {

class CatalogRepository;

struct BrowseLists {
    QList<Genre> genres;
    QList<CategoryModel> categories;
};

// Both lists, asked for together; once both have answered, the first failure is thrown.
QCoro::Task<BrowseLists> fetchBrowseLists(CatalogRepository &repository);

class BrowseProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY changed)          // idle or loading
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QVariantList genres READ genresVariant NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categoriesVariant NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // No default constructor: QML must reach the shared instance through create().
    explicit BrowseProvider(QObject *parent);
    BrowseProvider(CatalogRepository &repository, QObject *parent = nullptr);
    static BrowseProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<BrowseProvider>(); }

    // One load at a time; once genres are held only a forced load asks again.
    QCoro::Task<> load(bool force = false);
    Q_INVOKABLE void retry() { load(true); }

    LoadState loadState() const { return m_state; }
    const QList<Genre> &genres() const { return m_genres; }
    const QList<CategoryModel> &categories() const { return m_categories; }
    QString errorText() const { return m_error; }

signals:
    void changed();

private:
    bool busy() const { return m_state == LoadState::idle || m_state == LoadState::loading; }
    bool ready() const { return m_state == LoadState::ready; }
    bool failed() const { return m_state == LoadState::error; }
    QVariantList genresVariant() const { return variantList(m_genres); }
    QVariantList categoriesVariant() const { return variantList(m_categories); }

    CatalogRepository &m_repository;
    LoadState m_state = LoadState::idle;
    int m_generation = 0;
    QList<Genre> m_genres;
    QList<CategoryModel> m_categories;
    QString m_error;
};

} // namespace lu
