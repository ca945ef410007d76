/*
 * Shows the handed-over name and photo until the loaded record offers better ones, which the
 * getters decide anew on each call.
 */
#include "screens/actor/actor_screen_state.h"

#include "core/localization.h"
#include "core/log.h"
#include "models/json_reader.h"
#include "services/catalog_repository.h"

namespace lu {

ActorScreenState::ActorScreenState(QObject *parent) : PageLoad(lcApp(), parent)
{
    Localization::onLanguageChange(this, [this] {
        // An id of 0 means that no person was opened yet, so there is nothing to load again.
        if (m_id)
            refresh();
    });
}

void ActorScreenState::open(qint64 id, const QString &name, const QString &photoUrl)
{
    m_id = id;
    m_givenName = name;
    m_givenPhoto = photoUrl;
    // Dropped before the new load, or the getters would go on giving the previous person's
    // details.
    m_detail.reset();
    reset();
    load();
}

QCoro::Task<> ActorScreenState::fetch(Attempt attempt)
{
    co_await settle(attempt, CatalogRepository::instance().actor(m_id),
                    [this](ActorDetail detail) { m_detail = std::move(detail); });
}

QString ActorScreenState::name() const
{
    if (m_detail && !m_detail->actor().name().isEmpty())
        return m_detail->actor().name();
    return m_givenName;
}

QString ActorScreenState::photoUrl() const
{
    if (m_detail && m_detail->actor().photoUrl())
        return *m_detail->actor().photoUrl();
    return m_givenPhoto;
}

QString ActorScreenState::bio() const
{
    if (!m_detail || !m_detail->actor().bio())
        return {};
    // Trimming only tests for blank text; a biography with content is returned with its own
    // spacing.
    const QString text = m_detail->actor().bio()->trimmed();
    return text.isEmpty() ? QString() : *m_detail->actor().bio();
}

QVariantList ActorScreenState::titles() const
{
    return m_detail ? variantList(m_detail->titles()) : QVariantList();
}

} // namespace lu
