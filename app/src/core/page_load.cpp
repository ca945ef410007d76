/*
 * Runs the status behind a page's loading. start() numbers a new attempt and hands it to the
 * subclass's fetch(), which ends in succeed() or fail(); both ignore an attempt that is no longer
 * the newest. Status changes are signalled after the fields are set, so listeners read a
 * consistent state.
 */
#include "core/page_load.h"

#include "core/api_client.h"
#include "models/json_reader.h"

#include "core/signal_wait.h"

namespace lu {

QString failureCause(const std::exception_ptr &failure)
{
    // An exception_ptr reveals its type only when rethrown. The specific handlers stand first
    // because the first match wins.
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
    // Does not wait for a running attempt: if attempt 1 is under way, this starts attempt 2 and
    // the answer to 1 is dropped.
    start();
}

void PageLoad::refresh()
{
    if (!m_busy)
        start();
}

QCoro::Task<> PageLoad::settled()
{
    // statusChanged also fires when an attempt starts, so each wake-up checks again.
    while (m_busy)
        co_await signalled(this, &PageLoad::statusChanged);
}

void PageLoad::start()
{
    const Attempt attempt{++m_attempt};
    m_busy = true;
    m_errorText.clear();
    emit statusChanged();
    // Dropping the returned task does not cancel it; the coroutine runs on and reports back
    // through its attempt number.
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

// m_loaded stays as it was, so a failed refresh leaves the page both loaded and failed.
void PageLoad::fail(const Attempt &attempt, const std::exception_ptr &failure)
{
    if (!isCurrent(attempt))
        return;
    qCDebug(m_category).noquote() << metaObject()->className() << "load failed:" << failureCause(failure);
    m_busy = false;
    // The one wording for a failed request. Its fixed English sentences (server error, not authorized, ...) are
    // the service contract's own and stay untranslated; the unreachable case is translated.
    m_errorText = apiErrorMessage(failure);
    emit statusChanged();
}

void PageLoad::dropPending()
{
    // The running attempt can no longer end itself once its number is outdated, so the busy flag
    // must be cleared here.
    ++m_attempt;
    if (!m_busy)
        return;
    m_busy = false;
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

HeldLoad::HeldLoad(QObject *owner, const QLoggingCategory &category, Fetch fetch)
    : PageLoad(category, owner), m_fetch(std::move(fetch))
{
}

} // namespace lu
