// Accounts: registration with e-mailed codes (printed and written to files), sign-in, profile and tokens.
#pragma once

#include <httplib.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace demo {

class Accounts
{
public:
    // Codes are also written to <codesFolder>/<email>.txt so that tests and people can read them.
    explicit Accounts(QString codesFolder);

    void registerRoutes(httplib::Server &server, const std::string &prefix);

    static constexpr std::int64_t kDefaultTokenLifetime = 30 * 86400;
    // How long a token signs in after it was issued. Call before the server starts.
    static void setTokenLifetime(std::int64_t seconds);

    // Creates the documented demo accounts when they are missing.
    void seedDemoAccounts();
    // False when there is no such account.
    bool setBlocked(const QString &email, bool blocked);

    // The signed-in user's id; otherwise answers 401 (or 403 for a blocked account) and gives nothing.
    static std::optional<std::int64_t> authenticate(const httplib::Request &req, httplib::Response &res);
    // The user behind the request's token, if any and not blocked; answers nothing.
    static std::optional<std::int64_t> optionalUser(const httplib::Request &req);
    // True when that user's subscription is running.
    static bool subscribed(const httplib::Request &req);

private:
    QString m_codes;
};

} // namespace demo
