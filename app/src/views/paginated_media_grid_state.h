// The paging state behind a poster grid that loads a listing page after page as the user scrolls.
#pragma once

#include "models/media_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace lu {

class PaginatedMediaGridState : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool error READ error NOTIFY stateChanged)
    // What failed, in the one wording for people (empty while nothing failed).
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int nextPage READ nextPage NOTIFY stateChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY stateChanged)

public:
    using Fetch = std::function<QCoro::Task<QList<MediaItem>>(int page)>;
    static constexpr int kPageSize = 21;
    // The next page is asked for this far before the end of the list.
    static constexpr qreal kTriggerDistance = 500;

    // The card reads the whole record; the title serves as the display text.
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit PaginatedMediaGridState(QObject *parent = nullptr);

    // A new listing (a new identity): starts again from page 1 with nothing loaded.
    void setFetch(Fetch fetch, int pageSize = kPageSize);

    Q_INVOKABLE void loadMore();
    // After a failure: the page that failed, again.
    Q_INVOKABLE void retry() { loadMore(); }
    // The same listing again from page 1 (a language switch); nothing when none was asked for yet.
    void restart();
    // Called with the list's scroll position and its largest position.
    Q_INVOKABLE void scrolled(qreal position, qreal maxPosition);

    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    bool error() const { return m_error; }
    const QString &errorText() const { return m_errorText; }
    int nextPage() const { return m_nextPage; }
    const QList<MediaItem> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void stateChanged();

private:
    QCoro::Task<> fetchNext();

    Fetch m_fetch;
    int m_pageSize = kPageSize;
    int m_generation = 0;   // results of an earlier listing are dropped
    int m_nextPage = 1;
    bool m_loading = false;
    bool m_hasMore = true;
    bool m_error = false;
    QString m_errorText;
    QList<MediaItem> m_items;
};

} // namespace lu
