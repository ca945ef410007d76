#include "network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace lu {

QNetworkAccessManager &network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        // Gone while the application still is: as one of its children it went down after the application had
        // let go of itself, and its network thread could still deliver an event into that half-destroyed state.
        qAddPostRoutine([] { delete manager.data(); });
        // Redirects stay on the API's origin so headers never travel to another host.
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        manager->setStrictTransportSecurityEnabled(true);
    }
    return *manager;
}

void abortSoon(QNetworkReply *reply)
{
    // Dropped with the reply when it is gone by then; a no-op when it finished meanwhile.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

std::optional<QUrl> webUrl(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

} // namespace lu
