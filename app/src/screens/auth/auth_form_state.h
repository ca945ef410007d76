// The state of one sign-in or profile form: its request in flight and the outcome it reports while the page is
// still shown. Pages validate through it, so the rules are the same everywhere and testable without a window.
#pragma once

#include "providers/auth_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace lu {

class AuthFormState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit AuthFormState(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    // Tests hand in their own session holder; the default is the application's.
    void setProvider(AuthProvider *provider) { m_provider = provider; }

    // Each starts one request and gives true, or gives false and does nothing while one is in flight.
    // E-mail, name and codes are sent trimmed, passwords exactly as typed.
    Q_INVOKABLE bool login(const QString &email, const QString &password);
    Q_INVOKABLE bool registerAccount(const QString &name, const QString &email, const QString &password,
                                     const QString &confirmation);
    // Also false for a code that is not six characters once trimmed.
    Q_INVOKABLE bool verify(const QString &code, const QString &email);
    Q_INVOKABLE bool forgotPassword(const QString &email);
    Q_INVOKABLE bool resetPassword(const QString &code, const QString &email, const QString &password,
                                   const QString &confirmation);
    // The password fields are sent only when a new password was typed.
    Q_INVOKABLE bool updateProfile(const QString &name, const QString &phone, const QString &currentPassword,
                                   const QString &newPassword, const QString &confirmation);
    // Not gated by busy: each press sends one request.
    Q_INVOKABLE void resend(const QString &email);

    // Field rules: an empty text when the value passes, else the field's error text.
    Q_INVOKABLE static QString emailError(const QString &value);
    Q_INVOKABLE static QString requiredError(const QString &value);          // not empty after trimming
    Q_INVOKABLE static QString passwordError(const QString &value);          // at least six characters
    Q_INVOKABLE static QString matchError(const QString &value, const QString &other);
    Q_INVOKABLE static QString codeError(const QString &value);              // exactly six characters
    Q_INVOKABLE static QString phoneError(const QString &value);
    // Profile passwords: the new one is optional; the other two matter only when it is typed.
    Q_INVOKABLE static QString optionalPasswordError(const QString &value);
    Q_INVOKABLE static QString currentPasswordError(const QString &value, const QString &newPassword);
    Q_INVOKABLE static QString confirmationError(const QString &value, const QString &newPassword);

    // What a code field keeps of typed or pasted text: its digits, Persian and Arabic ones as ASCII, at most six.
    Q_INVOKABLE static QString codeDigits(const QString &value);

signals:
    void busyChanged();
    // The outcome of login, register, verify, forgot, reset or profile; a failure always carries a message.
    void finished(const lu::AuthOutcome &outcome);
    void resent(const lu::AuthOutcome &outcome);

private:
    AuthProvider *provider() const;
    bool start(QCoro::Task<AuthOutcome> task);
    QCoro::Task<> await(QCoro::Task<AuthOutcome> task, bool resend);
    void setBusy(bool busy);

    QPointer<AuthProvider> m_provider;
    bool m_busy = false;
};

} // namespace lu
