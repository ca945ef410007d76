#include "core/page_load.h"

#include "core/api_client.h"
#include "core/localization.h"
#include "models/json_reader.h"

namespace lu {

namespace {

QString serviceMessage(const ApiError &e)
{
    if (!e.body().is_object())
        return {};
    const json::object &body = e.body().as_object();
    const json::value *message = body.if_contains("message");
    if (!message || !message->is_string() || message->as_string().empty())
        return {};
    return QString::fromUtf8(message->as_string().data(), qsizetype(message->as_string().size()));
}

} // namespace

QString failureText(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        switch (e.kind()) {
        case ApiError::Kind::connectionError:
        case ApiError::Kind::connectTimeout:
        case ApiError::Kind::receiveTimeout:
        case ApiError::Kind::sendTimeout:
            return Localization::translate(QStringLiteral("common.cannot_reach_server"));
        case ApiError::Kind::badResponse:
            break;
        default:
            return Localization::translate(QStringLiteral("errors.unknown"));
        }
        // The service speaks the interface's language: its own words say most.
        if (const QString message = serviceMessage(e); !message.isEmpty() && e.status() < 500)
            return message;
        if (e.status() == 401 || e.status() == 403)
            return Localization::translate(QStringLiteral("errors.not_authorized"));
        if (e.status() == 429)
            return Localization::translate(QStringLiteral("errors.too_many"));
        if (e.status() >= 500)
            return Localization::format(Localization::translate(QStringLiteral("errors.server")),
                                        {{QStringLiteral("status"), Localization::formatInteger(e.status())}});
        if (e.status() >= 200 && e.status() < 300)
            return Localization::translate(QStringLiteral("errors.bad_answer"));
        return Localization::translate(QStringLiteral("errors.unknown"));
    } catch (const ParseError &) {
        return Localization::translate(QStringLiteral("errors.bad_answer"));
    } catch (...) {
    }
    return Localization::translate(QStringLiteral("errors.unknown"));
}

QString failureCause(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
        return QStringLiteral("no failure");
    } catch (const ApiError &e) {
        return QStringLiteral("request failed (kind %1, status %2) %3").arg(int(e.kind())).arg(e.status()).arg(e.detail());
    } catch (const ParseError &e) {
        return QStringLiteral("unreadable answer: %1").arg(e.message());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

PageLoad::PageLoad(const QLoggingCategory &category, QObject *parent) : QObject(parent), m_category(category) {}

void PageLoad::load()
{
    if (!m_busy && !m_loaded && !failed())
        start();
}

void PageLoad::retry()
{
    start();
}

void PageLoad::refresh()
{
    if (!m_busy)
        start();
}

void PageLoad::start()
{
    const Attempt attempt{++m_attempt};
    m_busy = true;
    m_errorText.clear();
    emit statusChanged();
    fetch(attempt);
}

void PageLoad::succeed(const Attempt &attempt)
{
    if (!isCurrent(attempt))
        return;
    m_busy = false;
    m_loaded = true;
    m_errorText.clear();
    emit statusChanged();
}

void PageLoad::fail(const Attempt &attempt, const std::exception_ptr &failure)
{
    if (!isCurrent(attempt))
        return;
    qCDebug(m_category).noquote() << metaObject()->className() << "load failed:" << failureCause(failure);
    m_busy = false;
    m_errorText = failureText(failure);
    emit statusChanged();
}

void PageLoad::reset()
{
    ++m_attempt;
    m_busy = false;
    m_loaded = false;
    m_errorText.clear();
    emit statusChanged();
}

} // namespace lu
