// The catalogue's genres and categories, for the genres and categories tabs and the search filters.
#pragma once

#include "core/holders.h"
#include "core/page_load.h"
#include "models/category_model.h"
#include "models/genre.h"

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

// The lists' load status is the page kit's (`status`): the genres and categories tabs show it with PageStatusView.
class BrowseProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(lu::PageLoad *status READ status CONSTANT)
    Q_PROPERTY(QVariantList genres READ genresVariant NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categoriesVariant NOTIFY changed)

public:
    // No default constructor: QML must reach the shared instance through create().
    explicit BrowseProvider(QObject *parent);
    BrowseProvider(CatalogRepository &repository, QObject *parent = nullptr);
    static BrowseProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<BrowseProvider>(); }

    // Once the lists are held only a forced load asks again; a forced load while one runs joins it.
    QCoro::Task<> load(bool force = false);

    PageLoad *status() { return &m_status; }
    const QList<Genre> &genres() const { return m_genres; }
    const QList<CategoryModel> &categories() const { return m_categories; }

signals:
    void changed();

private:
    QVariantList genresVariant() const { return variantList(m_genres); }
    QVariantList categoriesVariant() const { return variantList(m_categories); }

    CatalogRepository &m_repository;
    QList<Genre> m_genres;
    QList<CategoryModel> m_categories;
    HeldLoad m_status;
};

} // namespace lu
