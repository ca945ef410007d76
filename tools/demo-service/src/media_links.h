// Short-lived signed addresses for paid media. The client's player and its download manager fetch media without
// the account's token, so the address itself carries the permission: an expiry and an HMAC of it with the item.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

namespace demo {

class MediaLinks
{
public:
    // A forty-minute episode on a slow line, paused and resumed later the same evening, still finishes; a copied
    // address stops working the same day. The expiry is rounded up to the next hour, so answers given within one
    // hour name one address (a player or cache sees the same URL) and a link lasts between six and seven hours.
    static constexpr std::int64_t kLifetime = 6 * 3600;
    static constexpr std::int64_t kRounding = 3600;

    // The key never leaves the service.
    explicit MediaLinks(QByteArray key);

    // url with "expires" and "signature" added, for the item it serves ("movie-12", "episode-40").
    QString sign(const QString &url, std::string_view item, std::int64_t now) const;
    // True when the signature is this key's for the item and the expiry has not passed.
    bool allows(std::string_view item, std::string_view expires, std::string_view signature, std::int64_t now) const;

private:
    QByteArray signature(std::string_view item, std::int64_t expires) const;

    QByteArray m_key;
};

} // namespace demo
