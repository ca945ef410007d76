#include "screens/actor/actor_screen_state.h"

#include "core/localization.h"
#include "models/json_reader.h"
#include "services/catalog_repository.h"

#include <QPointer>

namespace lu {

ActorScreenState::ActorScreenState(QObject *parent) : QObject(parent)
{
    Localization::onLanguageChange(this, [this] {
        if (m_id)
            load();
    });
}

void ActorScreenState::open(qint64 id, const QString &name, const QString &photoUrl)
{
    m_id = id;
    m_givenName = name;
    m_givenPhoto = photoUrl;
    load();
}

QCoro::Task<> ActorScreenState::load()
{
    QPointer<ActorScreenState> self(this);
    // A retry pressed while an earlier load still runs: only the latest answer counts.
    const int generation = ++m_generation;
    const qint64 id = m_id;
    m_loading = true;
    m_loadFailed = false;
    emit changed();
    std::optional<ActorDetail> got;
    try {
        got = co_await CatalogRepository::instance().actor(id);
    } catch (...) {
    }
    if (!self || generation != m_generation)
        co_return;
    if (got)
        m_detail = std::move(got);
    else
        m_loadFailed = true;
    m_loading = false;
    emit changed();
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
    const QString text = m_detail->actor().bio()->trimmed();
    return text.isEmpty() ? QString() : *m_detail->actor().bio();
}

QVariantList ActorScreenState::titles() const
{
    return m_detail ? variantList(m_detail->titles()) : QVariantList();
}

} // namespace lu
