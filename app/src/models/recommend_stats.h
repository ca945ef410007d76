// The recommendation votes on a title.
#pragma once

#include "models/json_reader.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lu {

// A read-only value for QML: four whole numbers set at construction, with no setters or change
// signals.
class RecommendStats
{
    Q_GADGET
    QML_VALUE_TYPE(recommendStats)
    Q_PROPERTY(qint64 total READ total CONSTANT)
    Q_PROPERTY(qint64 likes READ likes CONSTANT)
    Q_PROPERTY(qint64 dislikes READ dislikes CONSTANT)
    Q_PROPERTY(qint64 percent READ percent CONSTANT)

public:
    RecommendStats() = default; // all zero: a title nobody has voted on
    // Stores the numbers as given: percent is not worked out from likes and total, so (10, 7, 2,
    // 70) is kept as it is. The four arguments share one type, so a swapped pair would still
    // compile.
    RecommendStats(qint64 total, qint64 likes, qint64 dislikes, qint64 percent)
        : m_total(total), m_likes(likes), m_dislikes(dislikes), m_percent(percent)
    {
    }

    static RecommendStats fromJson(const json::object &object, const JsonPath &path = {});

    qint64 total() const { return m_total; }
    qint64 likes() const { return m_likes; }
    qint64 dislikes() const { return m_dislikes; }
    qint64 percent() const { return m_percent; }

    bool operator==(const RecommendStats &) const = default;

private:
    qint64 m_total = 0;
    qint64 m_likes = 0;
    qint64 m_dislikes = 0;
    qint64 m_percent = 0;
};

} // namespace lu
