#include "api_client.h"

#include "network.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <boost/json/parse.hpp>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace lu {

ApiError::ApiError(Kind kind, int status, boost::json::value body, QString detail)
    : m_kind(kind), m_status(status), m_body(std::move(body)), m_detail(std::move(detail))
{
}

ApiClient &ApiClient::instance()
{
    static ApiClient *client = new ApiClient(QCoreApplication::instance());
    return *client;
}

ApiClient::ApiClient(QObject *parent) : QObject(parent) {}

void ApiClient::setBaseUrl(const QUrl &url)
{
    m_baseUrl = url;
}

void ApiClient::setToken(const std::optional<QString> &token)
{
    m_token = token;
}

void ApiClient::setLocale(const QString &code)
{
    m_locale = code;
}

QUrl ApiClient::urlFor(const QString &path, const QUrlQuery &query) const
{
    QUrl url = m_baseUrl;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QCoro::Task<boost::json::object> ApiClient::getJson(QString path, QUrlQuery query)
{
    QNetworkRequest request(urlFor(path, query));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", m_locale.toUtf8());
    if (m_token)
        request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());

    std::unique_ptr<QNetworkReply> reply(network().get(request));
    co_await reply.get();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    boost::system::error_code ec;
    boost::json::value body = boost::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), ec);
    if (ec)
        body = boost::json::string(std::string_view(bytes.constData(), size_t(bytes.size())));

    if (reply->error() != QNetworkReply::NoError && status == 0)
        throw ApiError(ApiError::Kind::connectionError, 0, {}, reply->errorString());
    if (status < 200 || status > 299)
        throw ApiError(ApiError::Kind::badResponse, status, std::move(body));
    if (body.is_object())
        co_return std::move(body.as_object());
    boost::json::object wrapped;
    wrapped["data"] = std::move(body);
    co_return wrapped;
}

} // namespace lu
