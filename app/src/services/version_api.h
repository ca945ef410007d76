// The service's record of the current release.
#pragma once

#include "models/version_info.h"

#include <qcoro/qcorotask.h>

namespace lu {

class ApiClient;

class VersionApi
{
public:
    VersionApi();
    explicit VersionApi(ApiClient &client);

    // Fails like any request, and with a parse error when a key has another type than the record's.
    QCoro::Task<VersionInfo> fetch();

private:
    ApiClient *m_client;
};

} // namespace lu
