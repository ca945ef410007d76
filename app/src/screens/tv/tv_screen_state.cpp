#include "screens/tv/tv_screen_state.h"

#include "core/api_client.h"
#include "core/localization.h"
#include "services/tv_api.h"

#include <QPointer>

#include <exception>
#include <optional>

namespace lu {

namespace {

QCoro::Task<QList<TvChannel>> askService()
{
    TvApi api;
    QList<TvChannel> channels = co_await api.channels();
    co_return channels;
}

} // namespace

TvScreenState::TvScreenState(QObject *parent) : QObject(parent), m_fetch(askService)
{
    Localization::onLanguageChange(this, [this] {
        if (m_generation > 0)
            load();
    });
}

void TvScreenState::load()
{
    ++m_generation;
    m_loading = true;
    m_failed = false;
    m_errorText.clear();
    emit stateChanged();
    fetch();
}

QCoro::Task<> TvScreenState::fetch()
{
    QPointer<TvScreenState> self(this);
    const int generation = m_generation;
    // A copy in this frame: a test's fetch may capture state that must outlive the page.
    const Fetch fetch = m_fetch;
    std::optional<QList<TvChannel>> channels;
    std::exception_ptr failure;
    try {
        channels = co_await fetch();
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may be closed, or a retry may have replaced this request.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (channels) {
        m_channels = std::move(*channels);
    } else {
        m_failed = true;
        m_errorText = apiErrorMessage(failure);
        m_channels.clear();
    }
    emit stateChanged();
}

} // namespace lu
