// How far the signed-in user got in a title, as the service reports it.
#pragma once

#include "models/json_reader.h"

#include <QObject>

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace lu {

class WatchProgress
{
    Q_GADGET
    QML_VALUE_TYPE(watchProgress)
    Q_PROPERTY(qint64 position READ position CONSTANT)
    Q_PROPERTY(qint64 duration READ duration CONSTANT)
    Q_PROPERTY(double percent READ percent CONSTANT)

public:
    WatchProgress() = default;
    WatchProgress(qint64 position, qint64 duration, double percent)
        : m_position(position), m_duration(duration), m_percent(percent)
    {
    }

    static WatchProgress fromJson(const json::object &object, const JsonPath &path = {});

    qint64 position() const { return m_position; } // seconds from the start
    qint64 duration() const { return m_duration; } // seconds; 0 when not reported
    double percent() const { return m_percent; }   // watched fraction, 0.0 to 1.0
    // The episode of a series this progress is about, when the service names one.
    std::optional<qint64> episodeId() const { return m_episodeId; }
    bool completed() const { return m_completed; }
    WatchProgress withEpisode(std::optional<qint64> episodeId, bool completed) const
    {
        WatchProgress p = *this;
        p.m_episodeId = episodeId;
        p.m_completed = completed;
        return p;
    }

    bool operator==(const WatchProgress &) const = default;

private:
    qint64 m_position = 0;
    qint64 m_duration = 0;
    double m_percent = 0.0;
    std::optional<qint64> m_episodeId;
    bool m_completed = false;
};

} // namespace lu
