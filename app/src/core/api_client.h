// The one HTTP layer to the service: base URL, token and interface language on every request.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace lu {

// A failed request: what went wrong, the HTTP status when one arrived and the decoded body.
class ApiError : public std::exception
{
public:
    enum class Kind { connectionError, connectTimeout, receiveTimeout, sendTimeout, cancelled, badResponse, other };

    ApiError(Kind kind, int status, boost::json::value body, QString detail = {});

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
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

    void setBaseUrl(const QUrl &url);
    QUrl baseUrl() const { return m_baseUrl; }

    void setToken(const std::optional<QString> &token);
    bool hasToken() const { return m_token.has_value(); }

    void setLocale(const QString &code);
    QString locale() const { return m_locale; }

    QCoro::Task<boost::json::object> getJson(QString path, QUrlQuery query = {});

private:
    explicit ApiClient(QObject *parent = nullptr);
    QUrl urlFor(const QString &path, const QUrlQuery &query) const;

    QUrl m_baseUrl;
    std::optional<QString> m_token;
    QString m_locale = QStringLiteral("fa");
};

} // namespace lu
