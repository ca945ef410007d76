// How a page loads what it shows, the same way on every page:
//   - one status: loading (nothing to show yet), refreshing (what is shown stays), loaded (a load succeeded at least
//     once), failed with its error text (apiErrorMessage, the one wording; the cause goes to the page's log category);
//   - the verbs load() (the first time), retry() (after a failure) and refresh() (pull, F5), one statusChanged signal;
//   - a stale-answer guard: each attempt has a number, and an answer counts only while the page exists and its
//     attempt is the newest (settle() checks both).
// A page state derives from PageLoad and implements fetch(attempt):
//
//   QCoro::Task<> TicketsScreenState::fetch(Attempt attempt)
//   {
//       TicketApi api;
//       co_await settle(attempt, api.list(), [this](QList<Ticket> tickets) { m_tickets = std::move(tickets); });
//   }
//
// In QML, PageStatusView shows the spinner, the error with its retry, or the empty text from this status.
#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace lu {

// The failure's technical cause, for the log. What people see is apiErrorMessage(failure), the one wording.
QString failureCause(const std::exception_ptr &failure);

class PageLoad : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY statusChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY statusChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)

public:
    explicit PageLoad(const QLoggingCategory &category, QObject *parent = nullptr);

    bool loading() const { return m_busy && !m_loaded; }
    bool refreshing() const { return m_busy && m_loaded; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return !m_errorText.isEmpty(); }
    const QString &errorText() const { return m_errorText; }

    // The first load; nothing while one runs or once one ended (retry and refresh ask again).
    Q_INVOKABLE void load();
    // Again after a failure (or at any time): what is shown stays until the answer.
    Q_INVOKABLE void retry();
    // Again, keeping what is shown; a refresh while one runs joins it.
    Q_INVOKABLE void refresh();

    // Resumes once no attempt runs. For holders that outlive their callers (a page state may be gone by then).
    QCoro::Task<> settled();

signals:
    void statusChanged();

protected:
    struct Attempt
    {
        int number = 0;
    };

    virtual QCoro::Task<> fetch(Attempt attempt) = 0;

    bool isCurrent(const Attempt &attempt) const { return attempt.number == m_attempt; }
    void succeed(const Attempt &attempt);
    void fail(const Attempt &attempt, const std::exception_ptr &failure);
    // Forgets what was loaded (a new listing, a session that ended); answers still on the way are dropped.
    void reset();
    // Drops answers still on the way and keeps what was loaded (an edit made what they would bring stale).
    void dropPending();

    // Awaits the request; then, if this page still exists and the attempt is the newest, hands the result to
    // `apply` and marks success, or records the failure.
    template<typename T, typename Apply>
    QCoro::Task<> settle(Attempt attempt, QCoro::Task<T> request, Apply apply)
    {
        QPointer<PageLoad> self(this);
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            result = co_await std::move(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !isCurrent(attempt))
            co_return;
        if (result) {
            apply(std::move(*result));
            succeed(attempt);
        } else {
            fail(attempt, failure);
        }
    }

private:
    void start();

    const QLoggingCategory &m_category;
    int m_attempt = 0;
    bool m_busy = false;
    bool m_loaded = false;
    QString m_errorText;
};

// The same status for a list that something other than a page keeps (a holder shared by pages, or a page state
// that is already a list model): the owner gives the request, and the status lives as long as the owner.
class HeldLoad : public PageLoad
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    using PageLoad::Attempt;
    using Fetch = std::function<QCoro::Task<>(HeldLoad *, Attempt)>;
    HeldLoad(QObject *owner, const QLoggingCategory &category, Fetch fetch);

    using PageLoad::reset;
    using PageLoad::settle;

protected:
    QCoro::Task<> fetch(Attempt attempt) override { return m_fetch(this, attempt); }

private:
    Fetch m_fetch;
};

} // namespace lu
