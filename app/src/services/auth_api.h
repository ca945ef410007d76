// The service's account endpoints: sign-in, registration, codes, the profile and sign-out.
#pragma once

#include "models/app_user.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace lu {

class ApiClient;

struct AuthResult {
    QString token;
    AppUser user;
};

class AuthApi
{
public:
    explicit AuthApi(ApiClient &client);

    QCoro::Task<AuthResult> login(QString email, QString password);
    QCoro::Task<> registerAccount(QString email, QString name, QString password, QString passwordConfirmation);
    QCoro::Task<AuthResult> verify(QString code, QString email);
    QCoro::Task<> resend(QString email);
    QCoro::Task<> forgotPassword(QString email);
    QCoro::Task<> resetPassword(QString code, QString email, QString password, QString passwordConfirmation);
    QCoro::Task<AppUser> me();
    // The password keys are sent only with a non-empty new password.
    QCoro::Task<AppUser> updateProfile(QString name, QString phone, QString currentPassword, QString password,
                                       QString passwordConfirmation);
    QCoro::Task<> logout();

    // Reads {"token": ..., "user": {...}}; throws ParseError when either is missing or of another type.
    static AuthResult readAuthResult(const json::object &answer);
    static AppUser readUser(const json::object &answer);

private:
    ApiClient *m_client;
};

} // namespace lu
