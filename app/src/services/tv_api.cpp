/*
 * Fetches the channel list and parses it in readChannels, a static step that needs no client or
 * network.
 */
#include "services/tv_api.h"

#include "core/api_client.h"

namespace lu {

TvApi::TvApi() : TvApi(ApiClient::instance()) {}

TvApi::TvApi(ApiClient &client) : m_client(&client) {}

QList<TvChannel> TvApi::readChannels(const json::object &answer)
{
    const json::value *data = answer.if_contains("data");
    // An object or text under "data" throws here, before lenientList could see it.
    if (data && !data->is_null() && !data->is_array())
        detail::throwExpected(QStringLiteral("data"), "list");
    return lenientList<TvChannel>(data, QStringLiteral("data"));
}

QCoro::Task<QList<TvChannel>> TvApi::channels()
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/tv"));
    co_return readChannels(answer);
}

} // namespace lu
