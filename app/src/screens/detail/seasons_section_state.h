// A series' episodes as seasons: grouped once, each season's episodes in number order, the lowest season open.
#pragma once

#include "models/episode.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lu {

class SeasonsSectionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<qint64> seasons READ seasons NOTIFY grouped)
    Q_PROPERTY(int revision READ revision NOTIFY expandedChanged)

public:
    explicit SeasonsSectionState(QObject *parent = nullptr) : QObject(parent) {}

    // Groups the first non-empty list it is given; later lists change nothing.
    Q_INVOKABLE void group(const QVariantList &episodes);
    void group(const QList<Episode> &episodes);

    QList<qint64> seasons() const { return m_seasons; }
    Q_INVOKABLE QVariantList episodesOf(qint64 season) const;
    QList<Episode> seasonEpisodes(qint64 season) const { return m_bySeason.value(season); }
    Q_INVOKABLE bool isExpanded(qint64 season) const { return m_expanded.contains(season); }
    Q_INVOKABLE void toggle(qint64 season);
    int revision() const { return m_revision; }

signals:
    void grouped();
    void expandedChanged();

private:
    QMap<qint64, QList<Episode>> m_bySeason;
    QList<qint64> m_seasons;
    QSet<qint64> m_expanded;
    int m_revision = 0;
};

} // namespace lu
