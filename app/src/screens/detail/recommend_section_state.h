// Whether the user recommends a title, and the share of those who do.
#pragma once

#include "models/media_item.h"
#include "models/recommend_stats.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace lu {

class RecommendSectionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RecommendStats stats READ stats NOTIFY changed)
    Q_PROPERTY(QVariant mine READ mineVariant NOTIFY changed)   // true, false, or undefined: no vote
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit RecommendSectionState(QObject *parent = nullptr);

    // The counts and vote the title came with. A later, fuller record of the same title (the page opened from a
    // list's short record, then the title's own arrived) brings its counts, until a vote is sent from here.
    Q_INVOKABLE void start(const QVariant &item);
    // Ignored while a vote is on its way; a visitor is sent to sign in and nothing is sent.
    Q_INVOKABLE void vote(bool recommends);

    const RecommendStats &stats() const { return m_stats; }
    std::optional<bool> mine() const { return m_mine; }
    bool busy() const { return m_busy; }

signals:
    void changed();

private:
    QCoro::Task<> send(bool recommends);
    QVariant mineVariant() const { return m_mine ? QVariant(*m_mine) : QVariant(); }

    MediaItem m_item;
    bool m_started = false;
    bool m_voted = false;
    RecommendStats m_stats;
    std::optional<bool> m_mine;
    bool m_busy = false;
};

} // namespace lu
