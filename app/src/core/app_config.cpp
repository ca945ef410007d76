/*
 * Turns the program's arguments, an environment value and a build-time default into the service's
 * base address and the proxy choice. Both resolvers read their option through optionValue and
 * report a refusal as text in the result's error field, so a caller checks error before using the
 * value. resolveProxy only decides; useProxy is what changes Qt's process-wide proxy state. apiUrl
 * joins a base address, a path and query parameters into one request address.
 */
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

namespace {

struct OptionValue {
    std::optional<QString> value;   // none: not given
    bool missingValue = false;      // given last, with nothing after it
};

// The first "--name VALUE" or "--name=VALUE" among the arguments.
OptionValue optionValue(const QStringList &arguments, const QString &name)
{
    // With the "=" included, a longer option that merely begins with the same letters does not
    // match.
    const QString joined = name + QLatin1Char('=');
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == name) {
            if (i + 1 >= arguments.size())
                return {std::nullopt, true};
            // The next argument is the value even when it starts with a dash, which agrees with
            // how readCommandLine skips it.
            return {arguments.at(i + 1), false};
        }
        if (arg.startsWith(joined))
            return {arg.mid(joined.size()), false};
    }
    return {};
}

} // namespace

ProxyResult resolveProxy(const QStringList &arguments)
{
    const OptionValue option = optionValue(arguments, QStringLiteral("--proxy"));
    if (option.missingValue)
        return {{}, QStringLiteral("--proxy needs a URL")};
    // Presence is tested, not content: "--proxy=" counts as given and is refused below instead of
    // falling back to the system's settings.
    const bool given = option.value.has_value();
    const QString raw = option.value.value_or(QString());
    if (!given)
        return {};
    if (raw == QLatin1String("direct") || raw == QLatin1String("none"))
        return {QNetworkProxy(QNetworkProxy::NoProxy), {}};

    const QUrl url(raw, QUrl::StrictMode);
    // The message names the address without its password.
    const QString shown = url.isValid() ? url.toString(QUrl::RemovePassword) : QStringLiteral("(not a URL)");
    const QString scheme = url.scheme().toLower();
    // DefaultProxy doubles as the mark for an unsupported scheme; if it is still set after the
    // scheme checks, the address is refused.
    QNetworkProxy::ProxyType type = QNetworkProxy::DefaultProxy;
    quint16 defaultPort = 0;
    if (scheme == QLatin1String("http")) {
        type = QNetworkProxy::HttpProxy;
        defaultPort = 8080;
    } else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h")) {
        type = QNetworkProxy::Socks5Proxy;
        defaultPort = 1080;
    }
    // port() is -1 when the address names none, so only an explicit ":0" is refused here and a
    // missing port gets the scheme's default.
    if (!url.isValid() || url.host().isEmpty() || type == QNetworkProxy::DefaultProxy || url.port() == 0
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return {{}, QStringLiteral("--proxy takes http://HOST:PORT or socks5://HOST:PORT (or direct), not %1").arg(shown)};
    QNetworkProxy proxy(type, url.host(), quint16(url.port(defaultPort)), url.userName(QUrl::FullyDecoded),
                        url.password(QUrl::FullyDecoded));
    return {proxy, {}};
}

void useProxy(const std::optional<QNetworkProxy> &proxy)
{
    // "direct" arrives as a NoProxy value rather than as nullopt, so it takes this branch and
    // switches the system's settings off too.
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
    const OptionValue option = optionValue(arguments, QStringLiteral("--api-base"));
    if (option.missingValue)
        return {{}, QStringLiteral("--api-base needs a URL")};
    QString raw = option.value.value_or(QString());
    // An empty source means that nothing has supplied the address yet. An empty "--api-base="
    // still claims it and fails the URL check, whereas an empty environment value is passed over.
    QString source = option.value ? QStringLiteral("--api-base") : QString();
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
    // A base path of "/api/v1/" and a path of "films" give "/api/v1/films", with a single slash at
    // the join.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path), QUrl::TolerantMode);
    // Without parameters, a query already on the base stays; otherwise the new one replaces it.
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
