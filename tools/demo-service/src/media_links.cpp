/*
 * Makes and checks time-limited addresses, with nothing stored per link. sign() appends an expiry
 * and an HMAC over item and expiry, and allows() computes that HMAC again from the values that
 * come back, so changing the key or the signed message invalidates links already given out.
 */
#include "media_links.h"

#include "request_parse.h"

#include <QMessageAuthenticationCode>

#include <openssl/crypto.h>

namespace demo {

MediaLinks::MediaLinks(QByteArray key) : m_key(std::move(key)) {}

QByteArray MediaLinks::signature(std::string_view item, std::int64_t expires) const
{
    // The item and the expiry are both signed; a newline cannot occur in either, so no two pairs read alike.
    QByteArray message(item.data(), qsizetype(item.size()));
    message += '\n' + QByteArray::number(expires);
    return QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString MediaLinks::sign(const QString &url, std::string_view item, std::int64_t now) const
{
    // Integer division rounds up: now = 10000 gives 35199 / 3600 = 9, so 32400, which is 22400
    // seconds ahead.
    const std::int64_t expires = (now + kLifetime + kRounding - 1) / kRounding * kRounding;
    // The url must not carry a query yet, since the parameters start with "?".
    return url + QStringLiteral("?expires=%1&signature=%2").arg(expires).arg(QString::fromLatin1(signature(item, expires)));
}

bool MediaLinks::allows(std::string_view item, std::string_view expires, std::string_view given, std::int64_t now) const
{
    const auto when = parse::integer(expires);
    if (!when || *when <= now)
        return false;
    const QByteArray expected = signature(item, *when);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides; its time does not tell where they differ.
    return given.size() == std::size_t(expected.size()) && CRYPTO_memcmp(given.data(), expected.constData(), given.size()) == 0;
}

} // namespace demo
