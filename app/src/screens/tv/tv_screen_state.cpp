#include "screens/tv/tv_screen_state.h"

#include "core/api_client.h"
#include "core/localization.h"
#include "core/log.h"
#include "services/tv_api.h"

namespace lu {

namespace {

QCoro::Task<QList<TvChannel>> askService()
{
    TvApi api;
    QList<TvChannel> channels = co_await api.channels();
    co_return channels;
}

} // namespace

TvScreenState::TvScreenState(QObject *parent) : PageLoad(lcApp(), parent), m_fetch(askService)
{
    Localization::onLanguageChange(this, [this] {
        if (loaded() || failed())
            refresh();
    });
}

QCoro::Task<> TvScreenState::fetch(Attempt attempt)
{
    // A copy in this frame: a test's fetch may capture state that must outlive the page.
    const Fetch fetch = m_fetch;
    co_await settle(attempt, fetch(), [this](QList<TvChannel> channels) { m_channels = std::move(channels); });
}

} // namespace lu
