// The live channels of the service.
#pragma once

#include "models/tv_channel.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace lu {

class ApiClient;

class TvApi
{
public:
    // The process-wide client unless a test hands in its own.
    TvApi();
    explicit TvApi(ApiClient &client);

    QCoro::Task<QList<TvChannel>> channels();

    // "data" of the answer: absent or null is empty, anything but a list fails, non-objects are left out.
    static QList<TvChannel> readChannels(const json::object &answer);

private:
    ApiClient *m_client;
};

} // namespace lu
