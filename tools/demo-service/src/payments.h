// Subscription plans, payments through the service's own gateway page, and the payment history.
#pragma once

#include <httplib.h>

#include <QString>

namespace demo {

class Payments
{
public:
    // base: where the gateway page is reached (the service's own address).
    explicit Payments(QString base);
    void registerRoutes(httplib::Server &server, const std::string &prefix) const;

private:
    QString m_base;
};

} // namespace demo
