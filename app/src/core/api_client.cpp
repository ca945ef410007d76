#include "api_client.h"

#include "app_config.h"
#include "localization.h"
#include "log.h"
#include "models/json_reader.h"
#include "network.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace lu {

namespace json = boost::json;

ApiError::ApiError(Kind kind, int status, json::value body, QString detail)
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
    if (token && !token->isEmpty())
        m_token = token;
    else
        m_token.reset();
}

void ApiClient::setLocale(const QString &code)
{
    m_locale = code;
}

void ApiClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive,
                            std::chrono::milliseconds deadline)
{
    m_connectTimeout = connect;
    m_receiveTimeout = receive;
    m_deadline = deadline;
}

QUrl ApiClient::urlFor(const QString &path, const Query &query) const
{
    return apiUrl(m_baseUrl, path, query);
}

namespace {

bool isWebPage(const QByteArray &bytes, const QByteArray &contentType)
{
    const QByteArray mime = contentType.split(';').constFirst().trimmed().toLower();
    if (mime == "text/html" || mime == "application/xhtml+xml")
        return true;
    // Portals do not always say what they send; the API never answers markup.
    const bool isJson = mime == "application/json" || mime.endsWith("+json");
    return !isJson && bytes.trimmed().startsWith('<');
}

} // namespace

json::value ApiClient::decodeBody(const QByteArray &bytes, const QByteArray &contentType)
{
    if (bytes.isEmpty())
        return nullptr;
    const QByteArray mime = contentType.split(';').constFirst().trimmed().toLower();
    const bool isJson = mime == "application/json" || mime.endsWith("+json");
    if (!isJson)
        return json::string(std::string_view(bytes.constData(), size_t(bytes.size())));
    json::parse_options options;
    options.max_depth = kMaxJsonDepth;
    boost::system::error_code ec;
    // One arena per answer, sized from the text: the values are read once into records and go together, so
    // thousands of small allocations become a few.
    json::storage_ptr storage = json::make_shared_resource<json::monotonic_resource>(size_t(bytes.size()) * 2);
    json::value value = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), ec, std::move(storage), options);
    if (ec)
        throw ApiError(ApiError::Kind::other, 0, json::string(std::string_view(bytes.constData(), size_t(bytes.size()))),
                       QStringLiteral("the answer is not valid JSON: %1").arg(QString::fromStdString(ec.message())));
    return value;
}

QCoro::Task<json::object> ApiClient::getJson(QString path, Query query)
{
    return send("GET", std::move(path), std::move(query), std::nullopt);
}

QCoro::Task<json::object> ApiClient::postJson(QString path, std::optional<json::object> body)
{
    return send("POST", std::move(path), {}, std::move(body));
}

QCoro::Task<json::object> ApiClient::patchJson(QString path, json::object body)
{
    return send("PATCH", std::move(path), {}, std::move(body));
}

QCoro::Task<json::object> ApiClient::send(QByteArray method, QString path, Query query,
                                          std::optional<json::object> body)
{
    QNetworkRequest request(urlFor(path, query));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", m_locale.toUtf8());
    // The token this request carries; the session is only ended for a rejection of that same token.
    const std::optional<QString> token = m_token;
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    QNetworkReply *raw = nullptr;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const std::string text = json::serialize(*body);
        raw = network().sendCustomRequest(request, method, QByteArray(text.data(), qsizetype(text.size())));
    } else if (method == "GET") {
        raw = network().get(request);
    } else {
        // An empty body still says so: servers may refuse a POST without a length (411, or 400).
        request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        raw = network().sendCustomRequest(request, method, QByteArray());
    }
    const ReplyPtr reply(raw);

    // Connect timeout until the request is on the wire, then a receive timeout that restarts with every byte,
    // and over both one deadline that no trickle of bytes can push back.
    std::optional<ApiError::Kind> timedOut;
    bool tooLarge = false;
    ApiError::Kind phase = ApiError::Kind::connectTimeout;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, raw, [&] {
        timedOut = phase;
        abortSoon(raw);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [&] {
        timedOut = ApiError::Kind::receiveTimeout;
        abortSoon(raw);
    });
    QObject::connect(raw, &QNetworkReply::requestSent, &timer, [&] {
        phase = ApiError::Kind::receiveTimeout;
        timer.start(m_receiveTimeout);
    });
    auto progress = [&] {
        if (phase == ApiError::Kind::receiveTimeout)
            timer.start(m_receiveTimeout);
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &timer, progress);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &timer, [&](qint64 received, qint64 total) {
        if (received > kMaxBodyBytes || total > kMaxBodyBytes) {
            if (!tooLarge)
                abortSoon(raw);
            tooLarge = true;
            return;
        }
        progress();
    });
    timer.start(m_connectTimeout);
    deadline.start(m_deadline);

    co_await reply.get();
    timer.stop();
    deadline.stop();
    // The end of the answer can arrive together with its last bytes, when aborting is too late.
    tooLarge = tooLarge || reply->bytesAvailable() > kMaxBodyBytes;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool accepted = status >= 200 && status <= 299;
    if (timedOut) {
        qCDebug(lcApi) << method << path << "timed out:" << int(*timedOut);
        throw ApiError(*timedOut, 0, nullptr);
    }
    // Refused here, not by the server: a 2xx status says nothing about what went wrong.
    if (tooLarge && (accepted || status == 0)) {
        qCDebug(lcApi) << method << path << "refused: the answer is too large";
        throw ApiError(ApiError::Kind::other, 0, nullptr, QStringLiteral("the answer is too large"));
    }

    const QNetworkReply::NetworkError error = reply->error();
    // Errors below 100 are transport failures; above, QNAM only mirrors the HTTP status.
    if (!tooLarge && error != QNetworkReply::NoError && int(error) < 100) {
        qCDebug(lcApi) << method << path << "failed:" << error;
        const auto kind = error == QNetworkReply::OperationCanceledError ? ApiError::Kind::cancelled
                                                                          : ApiError::Kind::connectionError;
        throw ApiError(kind, 0, nullptr, reply->errorString());
    }

    // An error status whose body was too large to read still counts as that status, with no body.
    const QByteArray bytes = tooLarge ? QByteArray() : reply->readAll();
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // A web page in place of data comes from something between the client and the service (a network's sign-in
    // portal): the service was not reached, and the page must not pass for an answer that has no items.
    if (accepted && isWebPage(bytes, contentType)) {
        qCDebug(lcApi) << method << path << "answered with a web page";
        throw ApiError(ApiError::Kind::connectionError, 0, nullptr, QStringLiteral("the answer is a web page, not data"));
    }
    json::value decoded;
    try {
        decoded = decodeBody(bytes, contentType);
    } catch (const ApiError &bad) {
        // An unreadable answer is not a server error to report by status; the raw text stays for diagnosis.
        if (accepted)
            throw ApiError(ApiError::Kind::other, 0, bad.body(), bad.detail());
        decoded = bad.body();
    }

    if (!accepted) {
        const bool blocked = status == 403 && decoded.is_object() && decoded.as_object().contains("code")
            && decoded.as_object().at("code") == "account_blocked";
        qCDebug(lcApi) << method << path << "answered" << status;
        if (token && m_token == token && (status == 401 || blocked) && onSessionInvalid)
            onSessionInvalid(blocked);
        throw ApiError(ApiError::Kind::badResponse, status, std::move(decoded));
    }

    emit reachable();
    if (decoded.is_object())
        co_return std::move(decoded.as_object());
    json::object wrapped;
    wrapped["data"] = std::move(decoded);
    co_return wrapped;
}

QString apiErrorMessage(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiError &e) {
        if (e.body().is_object()) {
            const json::object &body = e.body().as_object();
            if (const json::value *errors = body.if_contains("errors");
                errors && errors->is_object() && !errors->as_object().empty()) {
                const json::value &first = errors->as_object().begin()->value();
                if (first.is_array() && !first.as_array().empty()) {
                    const json::value &text = first.as_array().front();
                    if (text.is_string())
                        return shortenedText(std::string_view(text.as_string()), kMaxShortText);
                    return shortenedText(json::serialize(text), kMaxShortText);
                }
            }
            if (const json::value *message = body.if_contains("message");
                message && message->is_string() && !message->as_string().empty())
                return shortenedText(std::string_view(message->as_string()), kMaxShortText);
        }
        switch (e.kind()) {
        case ApiError::Kind::connectionError:
        case ApiError::Kind::connectTimeout:
        case ApiError::Kind::receiveTimeout:
            return Localization::translate(QStringLiteral("common.cannot_reach_server"));
        default:
            break;
        }
        if (e.status() == 401 || e.status() == 403)
            return QStringLiteral("Not authorized. Please sign in again.");
        if (e.status() == 429)
            return QStringLiteral("Too many requests. Please wait a minute and try again.");
        if (e.status() != 0)
            return QStringLiteral("Server error (%1). Please try again.").arg(e.status());
        return QStringLiteral("Something went wrong.");
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

} // namespace lu
