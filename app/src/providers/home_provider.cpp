#include "home_provider.h"

#include "core/api_client.h"
#include "core/localization.h"
#include "core/log.h"
#include "core/page_load.h"
#include "models/json_reader.h"
#include "services/catalog_repository.h"

#include <QPointer>


namespace lu {

HomeProvider::HomeProvider(QObject *parent) : HomeProvider(CatalogRepository::instance(), parent) {}

HomeProvider::HomeProvider(CatalogRepository &repository, QObject *parent) : QObject(parent), m_repository(repository)
{
    // A feed that failed (the service was down at start) loads by itself once another request gets through.
    connect(&ApiClient::instance(), &ApiClient::reachable, this, [this] {
        if (failed())
            load(true);
    });
    // The feed is in the language it was asked in; the one on screen stays until the new one arrives.
    Localization::onLanguageChange(this, [this] {
        if (m_state != LoadState::idle) {
            m_state = m_feed ? LoadState::ready : LoadState::idle;
            load(true);
        }
    });
}

QCoro::Task<> HomeProvider::load(bool force)
{
    if (m_state == LoadState::loading)
        co_return;
    if (m_feed && !force)
        co_return;
    QPointer<HomeProvider> self(this);
    CatalogRepository &repository = m_repository;
    // Refreshes may overlap once a feed is shown: only the newest one's answer counts.
    const int generation = ++m_generation;

    if (!m_feed) {
        std::optional<HomeFeed> cached = co_await repository.cachedHome();
        if (!self || generation != m_generation)
            co_return;
        if (cached && !m_feed) {
            m_feed = std::move(cached);
            m_state = LoadState::ready;
            emit changed();
        }
    }
    if (!m_feed) {
        m_state = LoadState::loading;
        m_error.clear();
        emit changed();
    } else if (!m_refreshing) {
        m_refreshing = true;
        emit changed();
    }

    std::optional<HomeFeed> fresh;
    std::exception_ptr failure;
    try {
        fresh = co_await repository.home();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    m_refreshing = false;
    if (fresh) {
        m_feed = std::move(fresh);
        m_state = LoadState::ready;
        m_error.clear();
    } else if (!m_feed) {
        m_error = friendly(failure);
        m_state = LoadState::error;
    }
    emit changed();
}

QString HomeProvider::friendly(const std::exception_ptr &failure)
{
    qCDebug(lcHome).noquote() << "HomeProvider error: " + failureCause(failure);
    // The same words as every page: a service that answered with an error is not "unreachable".
    return apiErrorMessage(failure);
}

QString HomeProvider::railTitle(const ContentRail &rail)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("recent_updates"), QStringLiteral("home.recent_updates")},
        {QStringLiteral("trending_movies"), QStringLiteral("home.trending_movies")},
        {QStringLiteral("trending_series"), QStringLiteral("home.trending_series")},
        {QStringLiteral("new_movies"), QStringLiteral("home.new_releases")},
        {QStringLiteral("top_rated"), QStringLiteral("home.top_rated")},
        {QStringLiteral("popular_series"), QStringLiteral("home.popular_series")},
    };
    const auto it = keys.constFind(rail.key());
    if (it == keys.cend())
        return rail.title();
    return Localization::translate(*it);
}

QString HomeProvider::railTitle(const QVariant &rail)
{
    return railTitle(rail.value<ContentRail>());
}

QString HomeProvider::railSort(const QString &key)
{
    if (key == QLatin1String("recent_updates"))
        return QStringLiteral("updated");
    if (key == QLatin1String("top_rated") || key == QLatin1String("popular_series")
        || key == QLatin1String("trending_movies") || key == QLatin1String("trending_series"))
        return QStringLiteral("rating");
    return {};
}

} // namespace lu
