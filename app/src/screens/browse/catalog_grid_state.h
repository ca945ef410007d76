// The paging state of a catalogue listing (movies or series, with sort and filters) for the pages that show one.
#pragma once

#include "views/paginated_media_grid_state.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lu {

class CatalogGridState : public PaginatedMediaGridState
{
    Q_OBJECT
    QML_ELEMENT

public:
    using PaginatedMediaGridState::PaginatedMediaGridState;

    // "movies" or "series"; filter keys: category, genre, q, yearMin, yearMax. Starts again from page 1.
    Q_INVOKABLE void showCatalog(const QString &kind, const QString &sort = {}, const QVariantMap &filter = {});
};

} // namespace lu
