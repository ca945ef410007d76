/*
 * Turns a finished clip's segment list into an endless playlist worked out from elapsed time
 * alone. fromSegmentList checks the list and fills parallel vectors of names and milliseconds.
 * firstSequenceAt maps a time to a running segment number; playlist writes a window from that
 * number on, and fileFor maps a number back to a recorded name. The const methods only read what
 * loading stored, so the same elapsed time gives the same answer.
 */
#include "live_loop.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace demo {

namespace {

// Nine characters are "seg", three digits and ".ts": seg007.ts passes, seg7.ts does not.
bool plainSegmentName(const QByteArray &name)
{
    if (name.size() != 9 || !name.startsWith("seg") || !name.endsWith(".ts"))
        return false;
    return std::all_of(name.begin() + 3, name.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<LiveLoop> LiveLoop::fromSegmentList(const QByteArray &text)
{
    LiveLoop loop;
    std::optional<std::int64_t> pending; // the duration announced for the next name
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("#EXTINF:")) {
            bool ok = false;
            const qsizetype comma = line.indexOf(',');
            const double seconds = line.mid(8, comma < 0 ? -1 : comma - 8).toDouble(&ok);
            // A duration of 0.0004 s rounds to 0 ms and is refused, so a loop made here has
            // m_loopMs above zero when firstSequenceAt divides by it.
            if (!ok || !std::isfinite(seconds) || seconds > 3600 || std::llround(seconds * 1000) <= 0)
                return std::nullopt;
            pending = std::llround(seconds * 1000);
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            if (!pending || !plainSegmentName(line))
                return std::nullopt;
            loop.m_files.push_back(QString::fromLatin1(line));
            // Taking the duration also clears it: a second name without its own #EXTINF line fails
            // the whole list.
            loop.m_durationsMs.push_back(*std::exchange(pending, std::nullopt));
            loop.m_loopMs += loop.m_durationsMs.back();
        }
    }
    if (loop.m_files.empty())
        return std::nullopt;
    return loop;
}

std::int64_t LiveLoop::firstSequenceAt(std::int64_t elapsedMs) const
{
    elapsedMs = std::max<std::int64_t>(elapsedMs, 0);
    const std::int64_t loops = elapsedMs / m_loopMs;
    std::int64_t into = elapsedMs % m_loopMs;
    std::int64_t index = 0;
    // Stops inside the vector, because into is less than the sum of the durations. With 4000, 4000
    // and 2000 ms, 25000 ms is 2 loops and 5000 ms, so index 1 and sequence 2 * 3 + 1 = 7.
    while (into >= m_durationsMs[size_t(index)]) {
        into -= m_durationsMs[size_t(index)];
        ++index;
    }
    return loops * count() + index;
}

QByteArray LiveLoop::playlist(std::int64_t elapsedMs) const
{
    // Every segment's duration, rounded to the nearest second, must fit the target.
    std::int64_t target = 1;
    for (std::int64_t ms : m_durationsMs)
        target = std::max(target, (ms + 500) / 1000);
    const std::int64_t first = firstSequenceAt(elapsedMs);
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + QByteArray::number(target)
                     + "\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(first)
                     // One discontinuity per completed loop before the window's first segment.
                     + "\n#EXT-X-DISCONTINUITY-SEQUENCE:" + QByteArray::number(first / count()) + '\n';
    for (std::int64_t s = first; s < first + kWindow; ++s) {
        const auto index = size_t(s % count());
        // The clip's timestamps start again where the loop wraps.
        if (index == 0 && s != first)
            out += "#EXT-X-DISCONTINUITY\n";
        out += "#EXTINF:" + QByteArray::number(double(m_durationsMs[index]) / 1000, 'f', 3) + ",\nseg"
               + QByteArray::number(s) + ".ts\n";
    }
    return out;
}

std::optional<QString> LiveLoop::fileFor(std::int64_t sequence, std::int64_t elapsedMs) const
{
    // Only the upper end follows the clock: older numbers still resolve, for a player that runs
    // behind.
    if (sequence < 0 || sequence >= firstSequenceAt(elapsedMs) + kWindow)
        return std::nullopt;
    return m_files[size_t(sequence % count())];
}

} // namespace demo
