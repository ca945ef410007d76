// Where the client finds its service.
#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace lu {

struct ApiBaseResult {
    QUrl url;        // valid when error is empty
    QString error;   // one line for the user when the setting is refused
};

// "--api-base URL" (or "--api-base=URL") wins, then the environment value, then the build default.
// Only https is accepted, except for loopback hosts where plain http is allowed.
ApiBaseResult resolveApiBase(const QStringList &arguments, const QString &environmentValue,
                             const QString &buildDefault);

bool isLoopbackHost(const QString &host);

struct ProxyResult {
    std::optional<QNetworkProxy> proxy;   // none: the system's proxy settings apply
    QString error;                         // one line for the user when the option is refused (never a password)
};

// "--proxy URL" (or "--proxy=URL"): http://[user:password@]host[:port] or socks5://...; "--proxy direct" for none.
// Without the option, the system's settings apply (the usual environment variables and the desktop's own).
ProxyResult resolveProxy(const QStringList &arguments);
// Every request of the program follows this from then on: the API, pictures, downloads and the push stream (each
// network manager asks Qt per request); the player asks the same for its streams.
void useProxy(const std::optional<QNetworkProxy> &proxy);

QString defaultApiBase();

// Query parameters in the order they are sent.
using Query = QList<std::pair<QString, QString>>;

// The address of an API path under the base: the base's scheme, host and port always stay, whatever the path holds.
QUrl apiUrl(const QUrl &base, const QString &path, const Query &query = {});

} // namespace lu
