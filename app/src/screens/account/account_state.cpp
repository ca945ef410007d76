/*
 * Runs cache clearing as a coroutine behind a busy flag, and works out the avatar's letter.
 */
#include "account_state.h"

#include "core/app_cache.h"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace lu {

void AccountState::clearCache()
{
    if (m_clearing)
        return;
    m_clearing = true;
    emit clearingChanged();
    runClear();
}

QCoro::Task<> AccountState::runClear()
{
    QPointer<AccountState> self(this);
    try {
        co_await AppCache::clearAll();
    } catch (...) {
        // Clearing reports nothing but success; what could not be removed is fetched again anyway.
    }
    if (!self)
        co_return;
    // The flag falls before either signal, so a handler of cacheCleared() can already start
    // another clearing.
    m_clearing = false;
    emit clearingChanged();
    emit cacheCleared();
}

QString AccountState::avatarLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // One visible letter can take several code units: "e" plus a combining accent has its boundary
    // at 2, and both units are kept.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

} // namespace lu
