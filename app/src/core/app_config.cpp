#include "app_config.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>

#ifndef LUMORA_DEFAULT_API_BASE
#define LUMORA_DEFAULT_API_BASE "http://127.0.0.1:8765/api/v1"
#endif

namespace lu {

QString defaultApiBase()
{
    return QStringLiteral(LUMORA_DEFAULT_API_BASE);
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

ProxyResult resolveProxy(const QStringList &arguments)
{
    QString raw;
    bool given = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--proxy")) {
            if (i + 1 >= arguments.size())
                return {{}, QStringLiteral("--proxy needs a URL")};
            raw = arguments.at(i + 1);
            given = true;
            break;
        }
        if (arg.startsWith(QLatin1String("--proxy="))) {
            raw = arg.mid(int(sizeof("--proxy=")) - 1);
            given = true;
            break;
        }
    }
    if (!given)
        return {};
    if (raw == QLatin1String("direct") || raw == QLatin1String("none"))
        return {QNetworkProxy(QNetworkProxy::NoProxy), {}};

    const QUrl url(raw, QUrl::StrictMode);
    // The message names the address without its password.
    const QString shown = url.isValid() ? url.toString(QUrl::RemovePassword) : QStringLiteral("(not a URL)");
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::DefaultProxy;
    quint16 defaultPort = 0;
    if (scheme == QLatin1String("http")) {
        type = QNetworkProxy::HttpProxy;
        defaultPort = 8080;
    } else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h")) {
        type = QNetworkProxy::Socks5Proxy;
        defaultPort = 1080;
    }
    if (!url.isValid() || url.host().isEmpty() || type == QNetworkProxy::DefaultProxy || url.port() == 0
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return {{}, QStringLiteral("--proxy takes http://HOST:PORT or socks5://HOST:PORT (or direct), not %1").arg(shown)};
    QNetworkProxy proxy(type, url.host(), quint16(url.port(defaultPort)), url.userName(QUrl::FullyDecoded),
                        url.password(QUrl::FullyDecoded));
    return {proxy, {}};
}

void useProxy(const std::optional<QNetworkProxy> &proxy)
{
    if (proxy) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(*proxy);
    } else {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }
}

ApiBaseResult resolveApiBase(const QStringList &arguments, const QString &environmentValue,
                             const QString &buildDefault)
{
    QString raw;
    QString source;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--api-base")) {
            if (i + 1 >= arguments.size())
                return {{}, QStringLiteral("--api-base needs a URL")};
            raw = arguments.at(i + 1);
            source = QStringLiteral("--api-base");
            break;
        }
        if (arg.startsWith(QLatin1String("--api-base="))) {
            raw = arg.mid(int(sizeof("--api-base=")) - 1);
            source = QStringLiteral("--api-base");
            break;
        }
    }
    if (source.isEmpty() && !environmentValue.isEmpty()) {
        raw = environmentValue;
        source = QStringLiteral("LUMORA_API_BASE");
    }
    if (source.isEmpty()) {
        raw = buildDefault;
        source = QStringLiteral("the built-in default");
    }

    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {{}, QStringLiteral("The API base URL from %1 is not a valid URL: %2").arg(source, raw)};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {url, {}};
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return {url, {}};
    return {{}, QStringLiteral("The API base URL from %1 must use https (plain http only on this computer): %2")
                    .arg(source, raw)};
}

QUrl apiUrl(const QUrl &base, const QString &path, const Query &query)
{
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path), QUrl::TolerantMode);
    if (!query.isEmpty()) {
        // Every key and value fully encoded: "+", "&" and "=" inside a value stay data.
        QByteArray encoded;
        for (const auto &[key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

} // namespace lu
