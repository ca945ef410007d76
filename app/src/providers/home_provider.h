// The home feed: the cached copy at once, then the network's.
#pragma once

#include "core/holders.h"
#include "models/home_feed.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lu {

class CatalogRepository;

enum class LoadState { idle, loading, ready, error };

class HomeProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY changed)          // idle or loading: the skeleton
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // A load runs while a feed is shown (pull, F5, a language switch): the feed stays until the answer.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QVariant feed READ feedVariant NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // No default constructor: QML must reach the shared instance through create().
    explicit HomeProvider(QObject *parent);
    HomeProvider(CatalogRepository &repository, QObject *parent = nullptr);
    static HomeProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<HomeProvider>(); }

    QCoro::Task<> load(bool force = false);
    Q_INVOKABLE void refresh() { load(true); }

    LoadState loadState() const { return m_state; }
    const std::optional<HomeFeed> &feed() const { return m_feed; }
    QString errorText() const { return m_error; }
    bool refreshing() const { return m_refreshing; }

    // Titles of known rails are translated; others keep the service's title.
    Q_INVOKABLE static QString railTitle(const QVariant &rail);
    static QString railTitle(const ContentRail &rail);
    // The order the see-all page asks for; empty for the service's default.
    Q_INVOKABLE static QString railSort(const QString &key);

    // Logs the failure for developers and gives the text users see.
    static QString friendly(const std::exception_ptr &failure);

signals:
    void changed();

private:
    bool busy() const { return m_state == LoadState::idle || m_state == LoadState::loading; }
    bool ready() const { return m_state == LoadState::ready; }
    bool failed() const { return m_state == LoadState::error; }
    QVariant feedVariant() const { return m_feed ? QVariant::fromValue(*m_feed) : QVariant(); }

    CatalogRepository &m_repository;
    LoadState m_state = LoadState::idle;
    int m_generation = 0;
    bool m_refreshing = false;
    std::optional<HomeFeed> m_feed;
    QString m_error;
};

} // namespace lu
