// The search tab's criteria (the typed text, applied after a pause, and the filters) and the listing they select,
// page by page. Any change of the criteria starts a new listing; answers for older criteria are dropped.
#pragma once

#include "core/page_load.h"
#include "models/category_model.h"
#include "models/genre.h"
#include "models/json_reader.h"
#include "views/paginated_media_grid_state.h"

#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lu {

class SearchScreenState : public PaginatedMediaGridState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY criteriaChanged)
    Q_PROPERTY(QString query READ query NOTIFY criteriaChanged)
    Q_PROPERTY(int scope READ scope NOTIFY criteriaChanged)             // SearchType: 0 all, 1 movie, 2 series
    Q_PROPERTY(QString sort READ sort NOTIFY criteriaChanged)           // "" (newest), "rating", "year", "updated"
    Q_PROPERTY(QVariant genre READ genreVariant NOTIFY criteriaChanged)
    Q_PROPERTY(QVariant category READ categoryVariant NOTIFY criteriaChanged)
    Q_PROPERTY(double yearStart READ yearStart NOTIFY criteriaChanged)
    Q_PROPERTY(double yearEnd READ yearEnd NOTIFY criteriaChanged)
    Q_PROPERTY(int firstYear READ firstYear CONSTANT)
    Q_PROPERTY(int currentYear READ currentYear CONSTANT)
    Q_PROPERTY(bool yearActive READ yearActive NOTIFY criteriaChanged)
    Q_PROPERTY(bool anyFilter READ anyFilter NOTIFY criteriaChanged)
    Q_PROPERTY(bool hasCriteria READ hasCriteria NOTIFY criteriaChanged)
    Q_PROPERTY(QString signature READ signature NOTIFY criteriaChanged)
    // The filter sheet's choices; empty until both lists have arrived, and for good when either failed (the sheet
    // then goes without both sections and says nothing: the other filters still work).
    Q_PROPERTY(QVariantList genres READ genresVariant NOTIFY optionsChanged)
    Q_PROPERTY(QVariantList categories READ categoriesVariant NOTIFY optionsChanged)
    Q_PROPERTY(lu::PageLoad *optionsStatus READ optionsStatus CONSTANT)

public:
    enum SearchType { all = 0, movie = 1, series = 2 };
    Q_ENUM(SearchType)
    static constexpr int kFirstYear = 1950;
    static constexpr int kTypingDelayMs = 350;

    explicit SearchScreenState(QObject *parent = nullptr);

    // The field's text; applied once typing pauses.
    Q_INVOKABLE void setText(const QString &text);
    // The search key: the text applies now instead of after the pause.
    Q_INVOKABLE void applyNow();
    // Empties the field and the applied query at once.
    Q_INVOKABLE void clearText();

    Q_INVOKABLE void setScope(int scope);
    Q_INVOKABLE void setSort(const QString &sort);
    Q_INVOKABLE void setGenre(const QVariant &genre);          // a Genre, or null for any
    Q_INVOKABLE void setCategory(const QVariant &category);    // a CategoryModel, or null for any
    Q_INVOKABLE void setYears(double start, double end);
    // The filter sheet's working copy, applied in one go.
    Q_INVOKABLE void apply(int scope, const QString &sort, const QVariant &genre, const QVariant &category,
                           double yearStart, double yearEnd);
    // The chip of each filter clears that filter alone.
    Q_INVOKABLE void clearYears() { setYears(kFirstYear, m_currentYear); }

    QString text() const { return m_text; }
    QString query() const { return m_query; }
    int scope() const { return m_scope; }
    QString sort() const { return m_sort; }
    double yearStart() const { return m_yearStart; }
    double yearEnd() const { return m_yearEnd; }
    static int firstYear() { return kFirstYear; }
    int currentYear() const { return m_currentYear; }
    bool yearActive() const;
    std::optional<int> yearMin() const;
    std::optional<int> yearMax() const;
    bool anyFilter() const;
    bool hasCriteria() const { return !m_query.isEmpty() || anyFilter(); }
    QString signature() const;
    // Asks for the genres and categories the filter sheet offers.
    Q_INVOKABLE void loadOptions() { m_options.load(); }
    PageLoad *optionsStatus() { return &m_options; }

    // The label key of a sort.
    Q_INVOKABLE static QString sortLabel(const QString &sort);

signals:
    void criteriaChanged();
    void optionsChanged();

private:
    void applyQuery();
    void criteriaUpdated();
    void assignScope(int scope);
    void assignSort(const QString &sort);
    void assignGenre(const QVariant &genre);
    void assignCategory(const QVariant &category);
    void assignYears(double start, double end);
    QVariantList genresVariant() const { return variantList(m_genres); }
    QVariantList categoriesVariant() const { return variantList(m_categories); }
    QVariant genreVariant() const { return m_genre ? QVariant::fromValue(*m_genre) : QVariant(); }
    QVariant categoryVariant() const { return m_category ? QVariant::fromValue(*m_category) : QVariant(); }

    QTimer m_typing;
    QString m_text;
    QString m_query;
    int m_scope = all;
    QString m_sort;
    std::optional<Genre> m_genre;
    std::optional<CategoryModel> m_category;
    int m_currentYear;
    double m_yearStart = kFirstYear;
    double m_yearEnd;
    QString m_signature;
    QList<Genre> m_genres;
    QList<CategoryModel> m_categories;
    HeldLoad m_options;
};

} // namespace lu
