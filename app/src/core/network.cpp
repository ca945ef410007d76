#include "network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace lu {

QNetworkAccessManager &network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Redirects stay on the API's origin so headers never travel to another host.
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        manager->setStrictTransportSecurityEnabled(true);
    }
    return *manager;
}

} // namespace lu
