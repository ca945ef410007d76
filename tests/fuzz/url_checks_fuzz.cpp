// Feeds arbitrary text to every check that decides which addresses the client may use: the API base setting,
// the joining of API paths onto it, and the web-address check of the image downloads. Beyond not crashing, what
// each accepts must hold up when Qt serialises it for the wire and parses it again.
#include "core/app_config.h"
#include "core/network.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition, const char *what, const QUrl &url)
{
    if (!condition) {
        fprintf(stderr, "%s: %s\n", what, url.toEncoded().constData());
        std::abort();
    }
}

// What the network layer acts on is the encoded form; its scheme, host and port must be the ones checked.
void sameOrigin(const QUrl &checked, const QUrl &sent, const char *what)
{
    const QUrl reparsed = QUrl::fromEncoded(sent.toEncoded(), QUrl::StrictMode);
    require(reparsed.isValid(), what, sent);
    require(reparsed.scheme() == checked.scheme(), what, sent);
    require(reparsed.host() == checked.host(), what, sent);
    require(reparsed.port() == checked.port(), what, sent);
    require(reparsed.userInfo() == checked.userInfo(), what, sent);
}

bool loopback(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input is split at the first NUL: an address, then a path (with a query when it holds a "?").
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString address = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString rest = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    const lu::ApiBaseResult fromArgument = lu::resolveApiBase({QStringLiteral("lumora"), QStringLiteral("--api-base"), address},
                                                              {}, lu::defaultApiBase());
    const lu::ApiBaseResult fromEnvironment = lu::resolveApiBase({}, address, lu::defaultApiBase());
    // An empty environment value counts as unset (the default applies); an empty argument is a mistake.
    if (!address.isEmpty())
        require(fromArgument.url == fromEnvironment.url, "the two sources disagree", fromArgument.url);
    if (fromArgument.error.isEmpty()) {
        const QUrl base = fromArgument.url;
        require(base.isValid() && !base.host().isEmpty(), "accepted a base without a host", base);
        const QString scheme = base.scheme().toLower();
        require(scheme == QLatin1String("https") || (scheme == QLatin1String("http") && loopback(base.host())),
                "accepted plain http to another computer", base);
        sameOrigin(base, base, "the base changes origin on the wire");

        const qsizetype question = rest.indexOf(QLatin1Char('?'));
        const QString path = question < 0 ? rest : rest.left(question);
        lu::Query query;
        if (question >= 0) {
            for (const QString &pair : rest.mid(question + 1).split(QLatin1Char('&'))) {
                const qsizetype eq = pair.indexOf(QLatin1Char('='));
                query.append({pair.left(eq), eq < 0 ? QString() : pair.mid(eq + 1)});
            }
        }
        const QUrl joined = lu::apiUrl(base, path, query);
        sameOrigin(base, joined, "a path moves the request to another origin");
        QString basePath = base.path();
        while (basePath.endsWith(QLatin1Char('/')))
            basePath.chop(1);
        require(joined.path().startsWith(basePath + QLatin1Char('/')), "a path escapes the base path", joined);
    }

    if (const std::optional<QUrl> image = lu::webUrl(address)) {
        const QString scheme = image->scheme();
        require(scheme == QLatin1String("http") || scheme == QLatin1String("https"), "fetches a non-web scheme", *image);
        require(!image->host().isEmpty() && !image->isLocalFile(), "fetches a local address", *image);
        sameOrigin(*image, *image, "an image address changes origin on the wire");
    }
    return 0;
}
