/*
 * Makes a single request for the version record and parses the answer's top level, without a
 * "data" wrapper around it.
 */
#include "services/version_api.h"

#include "core/api_client.h"

namespace lu {

VersionApi::VersionApi() : VersionApi(ApiClient::instance()) {}

VersionApi::VersionApi(ApiClient &client) : m_client(&client) {}

QCoro::Task<VersionInfo> VersionApi::fetch()
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/app/version"));
    co_return VersionInfo::fromJson(answer);
}

} // namespace lu
