/*
 * Keeps one title's recommendation counts with the user's own vote, and sends a new vote. start
 * fills both from a record and may run again with a fuller one, until send marks a vote as cast.
 * From then on the counts change only with the service's answer.
 */
#include "screens/detail/recommend_section_state.h"

#include "core/holders.h"
#include "core/navigator.h"
#include "providers/auth_provider.h"
#include "services/social_api.h"
#include "screens/shell/access_gate.h"

#include <QPointer>

namespace lu {

RecommendSectionState::RecommendSectionState(QObject *parent) : QObject(parent)
{
}

void RecommendSectionState::start(const QVariant &item)
{
    if (!item.canConvert<MediaItem>())
        return;
    const MediaItem next = item.value<MediaItem>();
    // The page's record before it has one: nothing to vote on yet.
    if (next.id() == 0)
        return;
    // A first record is taken even without counts; a later one must bring counts and the same
    // library key.
    if (m_started && (m_voted || !next.recommendations() || next.libraryKey() != m_item.libraryKey()))
        return;
    m_started = true;
    m_item = next;
    m_stats = m_item.recommendations().value_or(RecommendStats());
    m_mine = m_item.myRecommendation();
    emit changed();
}

void RecommendSectionState::vote(bool recommends)
{
    if (m_busy)
        return;
    if (!AccessGate::instance().signedIn())
        return;
    send(recommends);
}

QCoro::Task<> RecommendSectionState::send(bool recommends)
{
    // The object can be destroyed during the await, so no member is touched after it before this
    // pointer is checked.
    QPointer<RecommendSectionState> self(this);
    m_busy = true;
    m_voted = true;
    emit changed();
    SocialApi api;
    std::optional<RecommendResult> answer;
    try {
        answer = co_await api.recommend(m_item, recommends);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Both from the one answer, never a mix; a failure changes nothing.
    if (answer) {
        m_mine = answer->myRecommendation;
        m_stats = answer->recommendations;
    }
    m_busy = false;
    emit changed();
}

} // namespace lu
