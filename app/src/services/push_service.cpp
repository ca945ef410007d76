#include "push_service.h"

#include <QCoreApplication>

namespace lu {

PushService &PushService::instance()
{
    static PushService *service = new PushService(QCoreApplication::instance());
    return *service;
}

QCoro::Task<> PushService::initialize()
{
    m_initialized = true;
    co_return;
}

} // namespace lu
