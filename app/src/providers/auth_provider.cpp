#include "auth_provider.h"

#include "core/api_client.h"
#include "core/floating_messages.h"
#include "core/localization.h"
#include "core/log.h"
#include "core/token_store.h"
#include "models/json_reader.h"

#include <QNetworkInformation>
#include <QPointer>

#include <algorithm>

namespace lu {

namespace {

QString messageFor(const std::exception_ptr &failure)
{
    return apiErrorMessage(failure);
}

// Only these answers mean the service refuses the token; anything else (no network, a timeout, a server error, an
// answer that cannot be read) says nothing about it.
bool isRejection(const std::exception_ptr &failure, bool *blocked)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        if (e.kind() != ApiError::Kind::badResponse)
            return false;
        const json::object *body = e.body().if_object();
        const json::value *code = body ? body->if_contains("code") : nullptr;
        *blocked = e.status() == 403 && code && *code == "account_blocked";
        return e.status() == 401 || *blocked;
    } catch (...) {
    }
    return false;
}

} // namespace

AuthOutcome AuthOutcome::success()
{
    static const AuthOutcome done = [] {
        AuthOutcome o;
        o.m_ok = true;
        return o;
    }();
    return done;
}

AuthOutcome AuthOutcome::verify(const QString &email)
{
    AuthOutcome o;
    o.m_needsCode = true;
    o.m_email = email;
    return o;
}

AuthOutcome AuthOutcome::failure(const QString &message)
{
    AuthOutcome o;
    o.m_message = message;
    return o;
}

AuthProvider::AuthProvider(QObject *parent) : QObject(parent), m_api(ApiClient::instance())
{
    ApiClient::instance().onSessionInvalid = [this](bool blocked) { onSessionInvalid(blocked); };
    m_recheckTimer.setSingleShot(true);
    connect(&m_recheckTimer, &QTimer::timeout, this, [this] { recheck(); });
    // Any answer means the service is back: the kept session is checked at once.
    connect(&ApiClient::instance(), &ApiClient::reachable, this, &AuthProvider::recheckIfPending);
}

void AuthProvider::recheckIfPending()
{
    // Tested here, not only in recheck(): every answer of every page arrives here, and most find nothing to do.
    if (m_checkPending && !m_checking)
        recheck();
}

void AuthProvider::watchNetwork()
{
    // Where the system can tell (NetworkManager on Linux, the system's own list on Windows), a network coming
    // back re-checks at once; elsewhere the timer and other requests do.
    static bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    if (!info || m_watchingNetwork)
        return;
    m_watchingNetwork = true;
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
        if (r == QNetworkInformation::Reachability::Online)
            recheckIfPending();
    });
}

void AuthProvider::setCheckPending(bool pending)
{
    m_checkPending = pending;
    if (!pending) {
        m_recheckTimer.stop();
        m_recheckDelayMs = kFirstRecheckMs;
        return;
    }
    watchNetwork();
    m_recheckTimer.start(m_recheckDelayMs);
    m_recheckDelayMs = std::min(m_recheckDelayMs * 2, kLastRecheckMs);
}

AuthProvider::~AuthProvider()
{
    ApiClient::instance().onSessionInvalid = nullptr;
}

QCoro::Task<> AuthProvider::removeStoredToken()
{
    try {
        co_await TokenStore::instance().remove();
    } catch (const StorageError &e) {
        qCWarning(lcAuth) << "the stored session could not be removed:" << e.what();
    }
}

QCoro::Task<> AuthProvider::bootstrap()
{
    if (m_checking)
        co_return;
    QPointer<AuthProvider> self(this);
    const int session = m_session;
    m_checking = true;
    std::optional<QString> token;
    try {
        token = co_await TokenStore::instance().read();
    } catch (const StorageError &e) {
        // Nothing is known: the status stays unknown, pages treat the user as signed out, and signing in works.
        qCWarning(lcAuth) << "the stored session could not be read:" << e.what();
        if (self)
            m_checking = false;
        co_return;
    }
    if (!self)
        co_return;
    if (session != m_session) {   // signed in or out meanwhile: that decision stands
        m_checking = false;
        co_return;
    }
    if (!token || token->isEmpty()) {
        m_checking = false;
        setCheckPending(false);
        m_status = AuthStatus::unauthenticated;
        emit changed();
        co_return;
    }
    co_await check(std::move(token));
}

QCoro::Task<> AuthProvider::recheck()
{
    if (!m_checkPending)
        co_return;
    co_await bootstrap();
}

QCoro::Task<> AuthProvider::check(std::optional<QString> token)
{
    QPointer<AuthProvider> self(this);
    AuthApi api = m_api;
    const int session = m_session;
    ApiClient::instance().setToken(token);
    std::optional<AppUser> user;
    std::exception_ptr failure;
    try {
        user = co_await api.me();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_checking = false;
    bool blocked = false;
    const bool rejected = !user && isRejection(failure, &blocked);
    if (session != m_session) {
        // The client's report of the rejection ended the session already; the launch check still waits until the
        // token is gone. A sign-in or sign-out that came first stands as it is.
        if (rejected && m_status == AuthStatus::unauthenticated && !m_user)
            co_await removeStoredToken();
        co_return;
    }

    if (user) {
        qCInfo(lcAuth) << "the stored session was confirmed";
        m_user = std::move(user);
        m_status = AuthStatus::authenticated;
        setCheckPending(false);
        emit changed();
        co_return;
    }

    if (rejected) {
        qCInfo(lcAuth) << "the stored session was refused" << (blocked ? "(account blocked)" : "");
        ++m_session;
        ApiClient::instance().setToken(std::nullopt);
        m_blocked = blocked;
        setCheckPending(false);
        m_user.reset();
        m_status = AuthStatus::unauthenticated;
        co_await removeStoredToken();
        if (!self)
            co_return;
        emit changed();
        co_return;
    }

    // The service could not say: keep the token for a later check, and be signed out until then.
    qCInfo(lcAuth) << "the stored session could not be checked; kept for a retry";
    ApiClient::instance().setToken(std::nullopt);
    setCheckPending(true);
    m_user.reset();
    m_status = AuthStatus::unauthenticated;
    emit changed();
}

QCoro::Task<> AuthProvider::persistSession(AuthResult result)
{
    QPointer<AuthProvider> self(this);
    const int session = ++m_session;
    // The new token goes on the client first: a late rejection of the old one can no longer end this session.
    ApiClient::instance().setToken(result.token);
    bool stored = true;
    try {
        co_await TokenStore::instance().write(result.token);
    } catch (const StorageError &e) {
        qCWarning(lcAuth) << "the session could not be stored; it lasts for this run:" << e.what();
        stored = false;
    }
    if (!self || session != m_session)
        co_return;
    // Signed in all the same, but the person should know why the next start will ask again.
    if (!stored)
        FloatingMessages::instance().showSnack(Localization::translate(QStringLiteral("auth.session_not_saved")));
    m_user = std::move(result.user);
    m_blocked = false;
    setCheckPending(false);
    m_status = AuthStatus::authenticated;
    emit changed();
}

QCoro::Task<AuthOutcome> AuthProvider::login(QString email, QString password)
{
    QPointer<AuthProvider> self(this);
    AuthApi api = m_api;
    std::optional<AuthResult> result;
    std::exception_ptr failure;
    try {
        result = co_await api.login(email, password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return AuthOutcome::failure(messageFor(nullptr));
    if (result) {
        co_await persistSession(std::move(*result));
        co_return AuthOutcome::success();
    }
    // An unverified account: the service names where the code went, else it went to the entered address.
    std::optional<QString> codeSentTo;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        const json::object *body = e.body().if_object();
        const json::value *needs = body ? body->if_contains("needs_verification") : nullptr;
        if (e.status() == 403 && needs && needs->is_bool() && needs->get_bool()) {
            const json::value *sentTo = body->if_contains("email");
            const json::string *text = sentTo ? sentTo->if_string() : nullptr;
            codeSentTo = text ? shortenedText(std::string_view(*text), kMaxShortText) : email;
        }
    } catch (...) {
    }
    if (codeSentTo)
        co_return AuthOutcome::verify(*codeSentTo);
    co_return AuthOutcome::failure(messageFor(failure));
}

QCoro::Task<AuthOutcome> AuthProvider::registerAccount(QString email, QString name, QString password,
                                                       QString passwordConfirmation)
{
    AuthApi api = m_api;
    std::exception_ptr failure;
    try {
        co_await api.registerAccount(email, name, password, passwordConfirmation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return AuthOutcome::failure(messageFor(failure));
    co_return AuthOutcome::verify(email);
}

QCoro::Task<AuthOutcome> AuthProvider::verify(QString code, QString email)
{
    QPointer<AuthProvider> self(this);
    AuthApi api = m_api;
    std::optional<AuthResult> result;
    std::exception_ptr failure;
    try {
        result = co_await api.verify(code, email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!result)
        co_return AuthOutcome::failure(messageFor(failure));
    if (!self)
        co_return AuthOutcome::failure(messageFor(nullptr));
    co_await persistSession(std::move(*result));
    co_return AuthOutcome::success();
}

QCoro::Task<AuthOutcome> AuthProvider::resend(QString email)
{
    AuthApi api = m_api;
    std::exception_ptr failure;
    try {
        co_await api.resend(email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return AuthOutcome::failure(messageFor(failure));
    co_return AuthOutcome::success();
}

QCoro::Task<AuthOutcome> AuthProvider::forgotPassword(QString email)
{
    AuthApi api = m_api;
    std::exception_ptr failure;
    try {
        co_await api.forgotPassword(email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return AuthOutcome::failure(messageFor(failure));
    co_return AuthOutcome::verify(email);
}

QCoro::Task<AuthOutcome> AuthProvider::resetPassword(QString code, QString email, QString password,
                                                     QString passwordConfirmation)
{
    AuthApi api = m_api;
    std::exception_ptr failure;
    try {
        co_await api.resetPassword(code, email, password, passwordConfirmation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return AuthOutcome::failure(messageFor(failure));
    co_return AuthOutcome::success();
}

QCoro::Task<AuthOutcome> AuthProvider::updateProfile(QString name, QString phone, QString currentPassword,
                                                     QString password, QString passwordConfirmation)
{
    QPointer<AuthProvider> self(this);
    AuthApi api = m_api;
    const int session = m_session;
    std::optional<AppUser> user;
    std::exception_ptr failure;
    try {
        user = co_await api.updateProfile(name, phone, currentPassword, password, passwordConfirmation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!user)
        co_return AuthOutcome::failure(messageFor(failure));
    // The record belongs to the session that asked; a newer one keeps its own.
    if (self && session == m_session && m_status == AuthStatus::authenticated) {
        m_user = std::move(user);
        emit changed();
    }
    co_return AuthOutcome::success();
}

QCoro::Task<> AuthProvider::refreshUser()
{
    if (m_status != AuthStatus::authenticated)
        co_return;
    QPointer<AuthProvider> self(this);
    AuthApi api = m_api;
    const int session = m_session;
    std::optional<AppUser> user;
    try {
        user = co_await api.me();
    } catch (...) {
    }
    if (!user || !self || session != m_session || m_status != AuthStatus::authenticated)
        co_return;
    m_user = std::move(user);
    emit changed();
}

QCoro::Task<> AuthProvider::logout()
{
    QPointer<AuthProvider> self(this);
    AuthApi api = m_api;
    const int session = m_session;
    try {
        co_await api.logout();
    } catch (...) {
        // Signed out here whether or not the service heard of it.
    }
    if (!self)
        co_return;
    // A sign-in that finished while the request was out is not undone by it.
    if (session != m_session && m_status == AuthStatus::authenticated)
        co_return;
    const int ending = ++m_session;
    ApiClient::instance().setToken(std::nullopt);
    co_await removeStoredToken();
    if (!self || ending != m_session)
        co_return;
    m_user.reset();
    setCheckPending(false);
    m_status = AuthStatus::unauthenticated;
    emit changed();
}

void AuthProvider::onSessionInvalid(bool blocked)
{
    if (m_status == AuthStatus::unauthenticated && !m_user)
        return;
    ++m_session;
    m_blocked = blocked;
    m_user.reset();
    m_status = AuthStatus::unauthenticated;
    setCheckPending(false);
    removeStoredToken();
    ApiClient::instance().setToken(std::nullopt);
    emit changed();
}

} // namespace lu
