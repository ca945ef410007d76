/*
 * Turns each account action into one JSON request on the given ApiClient. Sign-in and verification
 * read a token and a user from the answer, the profile calls read a user, and the rest only wait
 * for the request to end. Exceptions are not caught here, so a failed request or an unreadable
 * answer surfaces when the caller awaits the task.
 */
#include "services/auth_api.h"

#include "core/api_client.h"

namespace lu {

AuthApi::AuthApi(ApiClient &client) : m_client(&client) {}

AuthResult AuthApi::readAuthResult(const json::object &answer)
{
    const JsonReader r(answer);
    const std::optional<QString> token = r.optString("token");
    // optString reports an absent token as an empty optional, so the absence is turned into an
    // error here. The dereference below relies on fail() not returning.
    if (!token)
        r.fail("token", QStringLiteral("missing required string"));
    return {*token, AppUser::fromJson(requiredObject(answer, "user", {}), QStringLiteral("user"))};
}

AppUser AuthApi::readUser(const json::object &answer)
{
    return AppUser::fromJson(requiredObject(answer, "user", {}), QStringLiteral("user"));
}

QCoro::Task<AuthResult> AuthApi::login(QString email, QString password)
{
    // Copied into the coroutine's frame before the first suspension, so nothing after the co_await
    // reads this object. The AuthApi may be gone when the answer arrives; the client must still
    // exist.
    ApiClient *client = m_client;
    json::object body{{"email", jsonString(email)}, {"password", jsonString(password)}};
    const json::object answer = co_await client->postJson(QStringLiteral("/auth/login"), std::move(body));
    co_return readAuthResult(answer);
}

QCoro::Task<> AuthApi::registerAccount(QString email, QString name, QString password, QString passwordConfirmation)
{
    ApiClient *client = m_client;
    json::object body{{"name", jsonString(name)},
                      {"email", jsonString(email)},
                      {"password", jsonString(password)},
                      {"password_confirmation", jsonString(passwordConfirmation)}};
    // The answer is dropped: registering gives the caller no token, which comes from verify() or
    // login().
    co_await client->postJson(QStringLiteral("/auth/register"), std::move(body));
}

QCoro::Task<AuthResult> AuthApi::verify(QString code, QString email)
{
    ApiClient *client = m_client;
    json::object body{{"email", jsonString(email)}, {"code", jsonString(code)}};
    const json::object answer = co_await client->postJson(QStringLiteral("/auth/verify"), std::move(body));
    co_return readAuthResult(answer);
}

QCoro::Task<> AuthApi::resend(QString email)
{
    ApiClient *client = m_client;
    json::object body{{"email", jsonString(email)}};
    co_await client->postJson(QStringLiteral("/auth/resend"), std::move(body));
}

QCoro::Task<> AuthApi::forgotPassword(QString email)
{
    ApiClient *client = m_client;
    json::object body{{"email", jsonString(email)}};
    co_await client->postJson(QStringLiteral("/auth/forgot-password"), std::move(body));
}

// The code comes before the email, as in verify(). Both are QString, so swapped arguments would
// compile and go out under each other's keys.
QCoro::Task<> AuthApi::resetPassword(QString code, QString email, QString password, QString passwordConfirmation)
{
    ApiClient *client = m_client;
    json::object body{{"email", jsonString(email)},
                      {"code", jsonString(code)},
                      {"password", jsonString(password)},
                      {"password_confirmation", jsonString(passwordConfirmation)}};
    co_await client->postJson(QStringLiteral("/auth/reset-password"), std::move(body));
}

QCoro::Task<AppUser> AuthApi::me()
{
    ApiClient *client = m_client;
    const json::object answer = co_await client->getJson(QStringLiteral("/auth/me"));
    co_return readUser(answer);
}

QCoro::Task<AppUser> AuthApi::updateProfile(QString name, QString phone, QString currentPassword, QString password,
                                            QString passwordConfirmation)
{
    ApiClient *client = m_client;
    // Name and phone are sent on each call, even when empty, so a caller changing one must pass
    // the current value of the other.
    json::object body{{"name", jsonString(name)}, {"phone", jsonString(phone)}};
    // An empty new password means a change of name and phone only: a current password or
    // confirmation that was filled in is then left out of the body.
    if (!password.isEmpty()) {
        body["current_password"] = jsonString(currentPassword);
        body["password"] = jsonString(password);
        body["password_confirmation"] = jsonString(passwordConfirmation);
    }
    const json::object answer = co_await client->patchJson(QStringLiteral("/auth/profile"), std::move(body));
    co_return readUser(answer);
}

QCoro::Task<> AuthApi::logout()
{
    ApiClient *client = m_client;
    co_await client->postJson(QStringLiteral("/auth/logout"));
}

} // namespace lu
