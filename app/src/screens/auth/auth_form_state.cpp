/*
 * Turns each form action into one provider request and reports its outcome by signal. The actions
 * tidy their fields and pass a task to start(), which raises the busy flag and leaves the rest to
 * await(). resend() goes to await() directly, leaves the flag alone and ends in resent() instead
 * of finished(). The field rules are static and separate: apart from the code length in verify(),
 * the actions do not apply them, so a page has to ask them before it submits.
 */
#include "auth_form_state.h"

#include "screens/auth/auth_rules.h"

namespace lu {

namespace {

// A failure without a text of its own still says something.
AuthOutcome withMessage(const AuthOutcome &outcome)
{
    // Three kinds of outcome pass unchanged: success, a request for a code, and a failure with
    // text. What remains has a missing or empty message.
    if (outcome.ok() || outcome.needsCode() || (outcome.message() && !outcome.message()->isEmpty()))
        return outcome;
    return AuthOutcome::failure(QStringLiteral("Error"));
}

QString error(bool fails)
{
    return fails ? fieldErrorText() : QString();
}

} // namespace

AuthFormState::AuthFormState(QObject *parent) : QObject(parent) {}

AuthProvider *AuthFormState::provider() const
{
    // The member is a guarded pointer, so a handed-in provider that was deleted reads as null and
    // the application's own is used.
    return m_provider ? m_provider.get() : holder<AuthProvider>();
}

void AuthFormState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

bool AuthFormState::start(QCoro::Task<AuthOutcome> task)
{
    setBusy(true);
    // The returned task is not awaited here; the request goes on by itself and reports through
    // finished(). The true below therefore means started, not succeeded.
    await(std::move(task), false);
    return true;
}

QCoro::Task<> AuthFormState::await(QCoro::Task<AuthOutcome> task, bool resend)
{
    QPointer<AuthFormState> self(this);
    AuthOutcome outcome = co_await std::move(task);
    // The page was closed while the request ran: it shows nothing.
    if (!self)
        co_return;
    outcome = withMessage(outcome);
    // A resend leaves before the flag is lowered, because the flag may belong to another request
    // that is still running.
    if (resend) {
        emit resent(outcome);
        co_return;
    }
    // Lowered before the signal, so that a handler of finished() can start the next request and
    // not be turned away as busy.
    setBusy(false);
    emit finished(outcome);
}

bool AuthFormState::login(const QString &email, const QString &password)
{
    if (m_busy)
        return false;
    return start(provider()->login(email.trimmed(), password));
}

bool AuthFormState::registerAccount(const QString &name, const QString &email, const QString &password,
                                    const QString &confirmation)
{
    if (m_busy)
        return false;
    return start(provider()->registerAccount(email.trimmed(), name.trimmed(), password, confirmation));
}

bool AuthFormState::verify(const QString &code, const QString &email)
{
    // Measured after trimming: a pasted code of six characters with a space on each side is 8
    // long, becomes 6 and is sent.
    const QString trimmed = code.trimmed();
    if (m_busy || trimmed.size() != kCodeLength)
        return false;
    return start(provider()->verify(trimmed, email.trimmed()));
}

bool AuthFormState::forgotPassword(const QString &email)
{
    if (m_busy)
        return false;
    return start(provider()->forgotPassword(email.trimmed()));
}

bool AuthFormState::resetPassword(const QString &code, const QString &email, const QString &password,
                                  const QString &confirmation)
{
    if (m_busy)
        return false;
    return start(provider()->resetPassword(code.trimmed(), email.trimmed(), password, confirmation));
}

bool AuthFormState::updateProfile(const QString &name, const QString &phone, const QString &currentPassword,
                                  const QString &newPassword, const QString &confirmation)
{
    if (m_busy)
        return false;
    // A current password or confirmation typed without a new password is replaced by an empty
    // text, so leftovers in those fields do not leave the form.
    const bool changing = !newPassword.isEmpty();
    return start(provider()->updateProfile(name.trimmed(), phone.trimmed(), changing ? currentPassword : QString(),
                                           changing ? newPassword : QString(),
                                           changing ? confirmation : QString()));
}

void AuthFormState::resend(const QString &email)
{
    await(provider()->resend(email.trimmed()), true);
}

QString AuthFormState::emailError(const QString &value)
{
    return emailValidator(value).value_or(QString());
}

QString AuthFormState::requiredError(const QString &value)
{
    return error(value.trimmed().isEmpty());
}

QString AuthFormState::passwordError(const QString &value)
{
    // The value is not trimmed, in keeping with passwords being sent as typed: spaces count
    // towards the length, five characters fail and six pass.
    return error(value.size() < kMinPasswordLength);
}

QString AuthFormState::matchError(const QString &value, const QString &other)
{
    return error(value != other);
}

QString AuthFormState::codeError(const QString &value)
{
    return error(value.trimmed().size() != kCodeLength);
}

QString AuthFormState::phoneError(const QString &value)
{
    return error(!phoneAcceptable(value));
}

QString AuthFormState::optionalPasswordError(const QString &value)
{
    // An empty field passes because it means no change; "abc" fails, being typed but too short.
    return error(!value.isEmpty() && value.size() < kMinPasswordLength);
}

QString AuthFormState::currentPasswordError(const QString &value, const QString &newPassword)
{
    return error(!newPassword.isEmpty() && value.isEmpty());
}

QString AuthFormState::confirmationError(const QString &value, const QString &newPassword)
{
    // While the new password is empty, whatever stands in the confirmation passes, since
    // updateProfile() does not send it.
    return error(!newPassword.isEmpty() && value != newPassword);
}

QString AuthFormState::codeDigits(const QString &value)
{
    QString digits;
    for (const QChar c : value) {
        // Counts the digits kept, not the characters read: "12 34-5678" skips the space and the
        // hyphen and stops at "123456".
        if (digits.size() == kCodeLength)
            break;
        // Gives the numeric value in each script, so the Persian digit U+06F5 yields 5 and is
        // appended as ASCII "5".
        const int digit = c.digitValue();
        // Only the scripts a keyboard here can type; other numerals are not what the e-mail showed.
        const bool known = (c >= u'0' && c <= u'9') || (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
                           || (c.unicode() >= 0x0660 && c.unicode() <= 0x0669);
        if (known && digit >= 0)
            digits += QChar(u'0' + digit);
    }
    return digits;
}

} // namespace lu
