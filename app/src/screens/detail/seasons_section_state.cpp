/*
 * Splits a flat episode list into seasons and tracks which of them are open. The QVariant form of
 * group unpacks its entries for the typed one, which fills the map, the season list and the open
 * set together. The revision is raised before expandedChanged, so a reader woken by it sees the
 * new number.
 */
#include "seasons_section_state.h"

#include <algorithm>

namespace lu {

void SeasonsSectionState::group(const QVariantList &episodes)
{
    QList<Episode> list;
    for (const QVariant &v : episodes)
        if (v.canConvert<Episode>())
            list << v.value<Episode>();
    group(list);
}

void SeasonsSectionState::group(const QList<Episode> &episodes)
{
    if (!m_seasons.isEmpty() || episodes.isEmpty())
        return;
    for (const Episode &e : episodes)
        m_bySeason[e.season()].append(e);
    // Stable, so episodes sharing a number keep their incoming order.
    for (QList<Episode> &season : m_bySeason)
        std::stable_sort(season.begin(), season.end(),
                         [](const Episode &a, const Episode &b) { return a.episodeNumber() < b.episodeNumber(); });
    m_seasons = m_bySeason.keys();   // ascending
    m_expanded = {m_seasons.first()};
    ++m_revision;
    emit grouped();
    emit expandedChanged();
}

QVariantList SeasonsSectionState::episodesOf(qint64 season) const
{
    QVariantList list;
    for (const Episode &e : m_bySeason.value(season))
        list << QVariant::fromValue(e);
    return list;
}

void SeasonsSectionState::toggle(qint64 season)
{
    if (!m_expanded.remove(season))
        m_expanded.insert(season);
    ++m_revision;
    emit expandedChanged();
}

} // namespace lu
