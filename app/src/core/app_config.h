// Where the client finds its service.
#pragma once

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

QString defaultApiBase();

// Query parameters in the order they are sent.
using Query = QList<std::pair<QString, QString>>;

// The address of an API path under the base: the base's scheme, host and port always stay, whatever the path holds.
QUrl apiUrl(const QUrl &base, const QString &path, const Query &query = {});

} // namespace lu
