/*
 * Converts a page's loose values into a typed catalogue filter, installs a function that fetches
 * one page with them, and asks for the first.
 */
#include "catalog_grid_state.h"

#include "services/catalog_repository.h"

namespace lu {

void CatalogGridState::showCatalog(const QString &kind, const QString &sort, const QVariantMap &filter)
{
    CatalogFilter f;
    // A missing or null key gives no value, which leaves that filter field unset.
    auto text = [&](const char *key) -> std::optional<QString> {
        const QVariant v = filter.value(QLatin1String(key));
        return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    // Text that reads as a number is accepted: "1990" gives 1990, while "19x" or a missing key
    // gives none.
    auto number = [&](const char *key) -> std::optional<int> {
        bool ok = false;
        const int n = filter.value(QLatin1String(key)).toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    f.category = text("category");
    f.genre = text("genre");
    f.q = text("q");
    f.yearMin = number("yearMin");
    f.yearMax = number("yearMax");
    const std::optional<QString> s = sort.isEmpty() ? std::nullopt : std::optional<QString>(sort);
    const bool series = kind == QLatin1String("series");
    // Captures copies, since paging calls this again after showCatalog() has returned.
    setFetch([series, s, f](int page) {
        auto &repo = CatalogRepository::instance();
        return series ? repo.seriesPage(page, s, f) : repo.moviesPage(page, s, f);
    });
    loadMore();
}

} // namespace lu
