// The one HTTP layer to the service: base URL, token and interface language on every request.
#pragma once

#include "app_config.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace lu {


// A failed request: what went wrong, the HTTP status when one arrived and the decoded body.
class ApiError : public std::exception
{
public:
    enum class Kind { connectionError, connectTimeout, receiveTimeout, sendTimeout, cancelled, badResponse, other };

    ApiError(Kind kind, int status, boost::json::value body, QString detail = {});

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }        // 0 when no response arrived
    const boost::json::value &body() const { return m_body; }
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return "API request failed"; }

private:
    Kind m_kind;
    int m_status;
    boost::json::value m_body;
    QString m_detail;
};

class ApiClient : public QObject
{
    Q_OBJECT
public:
    static ApiClient &instance();

    static constexpr std::chrono::milliseconds kConnectTimeout{15000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{20000};
    // The receive timeout restarts with every byte, so a server sending one byte now and then would hold a request
    // (and the page waiting on it) for ever. Whatever arrives, a request ends by this long after it started.
    static constexpr std::chrono::milliseconds kRequestDeadline{3 * kReceiveTimeout};
    // Answers are small records (a full home feed is tens of kilobytes); anything larger is refused rather than
    // buffered and parsed.
    static constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;
    static constexpr unsigned kMaxJsonDepth = 64;

    void setBaseUrl(const QUrl &url);
    QUrl baseUrl() const { return m_baseUrl; }

    // Non-empty text sets "Authorization: Bearer <token>"; none or empty removes it.
    void setToken(const std::optional<QString> &token);
    bool hasToken() const { return m_token.has_value(); }

    void setLocale(const QString &code);
    QString locale() const { return m_locale; }

    // Tests shorten these; the defaults are the service's contract.
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive,
                     std::chrono::milliseconds deadline = kRequestDeadline);

    // Called when a request made with the current token is answered 401, or 403 with "account_blocked".
    std::function<void(bool blocked)> onSessionInvalid;

    QCoro::Task<boost::json::object> getJson(QString path, Query query = {});
    // No body: the request is sent without one.
    QCoro::Task<boost::json::object> postJson(QString path, std::optional<boost::json::object> body = std::nullopt);
    QCoro::Task<boost::json::object> patchJson(QString path, boost::json::object body);

    QUrl urlFor(const QString &path, const Query &query = {}) const;

signals:
    // A request was answered with success: the service can be reached.
    void reachable();

public:
    // The body as the caller sees it: decoded JSON for a JSON content type, otherwise text; null when empty.
    // Throws ApiError(other) for a JSON body that cannot be decoded.
    static boost::json::value decodeBody(const QByteArray &bytes, const QByteArray &contentType);

private:
    explicit ApiClient(QObject *parent = nullptr);
    QCoro::Task<boost::json::object> send(QByteArray method, QString path, Query query,
                                          std::optional<boost::json::object> body);

    QUrl m_baseUrl;
    std::optional<QString> m_token;
    QString m_locale = QStringLiteral("fa");
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
    std::chrono::milliseconds m_receiveTimeout = kReceiveTimeout;
    std::chrono::milliseconds m_deadline = kRequestDeadline;
};

// The one-line message for anything a request (or the code around it) threw.
QString apiErrorMessage(const std::exception_ptr &error);

} // namespace lu
