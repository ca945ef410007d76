// The signed-in session: who is signed in, and every way a session starts and ends.
#pragma once

#include "core/holders.h"
#include "models/app_user.h"
#include "services/auth_api.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lu {

// What an account operation tells its page; operations never throw.
class AuthOutcome
{
    Q_GADGET
    QML_VALUE_TYPE(authOutcome)
    Q_PROPERTY(bool ok READ ok CONSTANT)
    Q_PROPERTY(bool needsCode READ needsCode CONSTANT)
    Q_PROPERTY(QVariant email READ emailVariant CONSTANT)
    Q_PROPERTY(QVariant message READ messageVariant CONSTANT)

public:
    AuthOutcome() = default;
    static AuthOutcome success();
    static AuthOutcome verify(const QString &email);        // a code went to this address
    static AuthOutcome failure(const QString &message);

    bool ok() const { return m_ok; }
    bool needsCode() const { return m_needsCode; }
    const std::optional<QString> &email() const { return m_email; }
    const std::optional<QString> &message() const { return m_message; }

    bool operator==(const AuthOutcome &) const = default;

private:
    QVariant emailVariant() const { return optionalVariant(m_email); }
    QVariant messageVariant() const { return optionalVariant(m_message); }

    bool m_ok = false;
    bool m_needsCode = false;
    std::optional<QString> m_email;
    std::optional<QString> m_message;
};

class AuthProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AuthStatus status READ status NOTIFY changed)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(QVariant user READ userVariant NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool checkPending READ checkPending NOTIFY changed)

public:
    enum class AuthStatus { unknown, unauthenticated, authenticated };
    Q_ENUM(AuthStatus)

    // No default constructor: QML must reach the shared instance through create().
    explicit AuthProvider(QObject *parent);
    ~AuthProvider() override;
    static AuthProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<AuthProvider>(); }

    AuthStatus status() const { return m_status; }
    bool isAuthenticated() const { return m_status == AuthStatus::authenticated; }
    const std::optional<AppUser> &user() const { return m_user; }
    bool blocked() const { return m_blocked; }
    // A stored token is kept but could not be checked (no network, a timeout, a server error): the user counts as
    // signed out until recheck() gets an answer. Pages show that the service cannot be reached instead of the
    // visitor's view. The check runs again by itself: after any request that succeeds, when the network comes back,
    // and on a timer that waits longer each time (kFirstRecheckMs doubling up to kLastRecheckMs).
    bool checkPending() const { return m_checkPending; }
    static constexpr int kFirstRecheckMs = 3000;
    static constexpr int kLastRecheckMs = 60000;
    // When the next timed re-check runs, for tests; 0 when none is due.
    int nextRecheckMs() const { return m_recheckTimer.isActive() ? m_recheckTimer.interval() : 0; }

    // The launch check with the stored token.
    QCoro::Task<> bootstrap();
    // The launch check again, when the last one could not reach the service; does nothing otherwise.
    QCoro::Task<> recheck();
    Q_INVOKABLE void retry() { recheck(); }

    QCoro::Task<AuthOutcome> login(QString email, QString password);
    QCoro::Task<AuthOutcome> registerAccount(QString email, QString name, QString password,
                                             QString passwordConfirmation);
    QCoro::Task<AuthOutcome> verify(QString code, QString email);
    QCoro::Task<AuthOutcome> resend(QString email);
    QCoro::Task<AuthOutcome> forgotPassword(QString email);
    QCoro::Task<AuthOutcome> resetPassword(QString code, QString email, QString password,
                                           QString passwordConfirmation);
    QCoro::Task<AuthOutcome> updateProfile(QString name, QString phone, QString currentPassword, QString password,
                                           QString passwordConfirmation);
    QCoro::Task<> refreshUser();
    QCoro::Task<> logout();
    Q_INVOKABLE void signOut() { logout(); }

    // The API client's report that the service rejected the session's token.
    void onSessionInvalid(bool blocked);

signals:
    void changed();

private:
    QVariant userVariant() const { return optionalVariant(m_user); }
    QCoro::Task<> check(std::optional<QString> token);
    QCoro::Task<> persistSession(AuthResult result);
    static QCoro::Task<> removeStoredToken();
    void setCheckPending(bool pending);
    void recheckIfPending();
    void watchNetwork();

    AuthApi m_api;
    AuthStatus m_status = AuthStatus::unknown;
    std::optional<AppUser> m_user;
    bool m_blocked = false;
    bool m_checkPending = false;
    bool m_checking = false;
    QTimer m_recheckTimer;
    bool m_watchingNetwork = false;
    int m_recheckDelayMs = kFirstRecheckMs;
    // Moves on whenever a session starts or ends, so an answer that arrives afterwards changes nothing.
    int m_session = 0;
};

} // namespace lu
