/*
 * Combines reported playback times with one pointer gesture to give the track's fractions and its
 * seek requests. Pointer calls take the gesture from None to Tap or Drag and back; until it ends,
 * the played part follows the pointer. A seek is only emitted: the position changes when the owner
 * calls setPosition.
 */
#include "components/lu_progress_bar_state.h"

#include <algorithm>
#include <cmath>

namespace lu {

void LuProgressBarState::setPosition(qint64 us)
{
    if (us == m_position)
        return;
    m_position = us;
    emit changed();
}

void LuProgressBarState::setDuration(qint64 us)
{
    if (us == m_duration)
        return;
    m_duration = us;
    emit changed();
}

void LuProgressBarState::setBuffer(qint64 us)
{
    if (us == m_buffer)
        return;
    m_buffer = us;
    emit changed();
}

qint64 LuProgressBarState::durationMs() const
{
    return std::max<qint64>(1, m_duration / 1000);
}

double LuProgressBarState::fractionOf(qint64 us) const
{
    // Whole milliseconds on both sides: 1,500,900 us of 3,000,000 gives 1500/3000 = 0.5. With zero
    // duration the divisor is 1, so a position of 1 ms already fills the bar.
    return std::clamp(static_cast<double>(us / 1000) / static_cast<double>(durationMs()), 0.0, 1.0);
}

double LuProgressBarState::playedFraction() const
{
    return dragging() ? m_dragFraction : fractionOf(m_position);
}

double LuProgressBarState::bufferedFraction() const
{
    return fractionOf(m_buffer);
}

qint64 LuProgressBarState::previewPosition() const
{
    return std::llround(m_dragFraction * static_cast<double>(durationMs())) * 1000;
}

void LuProgressBarState::updateFromX(double x, double width)
{
    // A bar not laid out yet (zero width) points at its start.
    const double f = width > 0 && std::isfinite(x) ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    m_dragFraction = f;
}

void LuProgressBarState::press(double x, double width)
{
    if (m_gesture == Gesture::Drag)
        return;
    m_gesture = Gesture::Tap;
    updateFromX(x, width);
    emit changed();
}

void LuProgressBarState::release()
{
    // Once dragStart has replaced the tap, release does nothing and dragEnd sends the seek.
    if (m_gesture != Gesture::Tap)
        return;
    // Emitted while the gesture still holds, so a listener that sets the new position at once does
    // so before the bar stops following the pointer.
    emit seek(previewPosition());
    m_gesture = Gesture::None;
    emit changed();
}

void LuProgressBarState::dragStart(double x, double width)
{
    if (m_gesture == Gesture::Drag)
        return;
    m_gesture = Gesture::Drag;
    updateFromX(x, width);
    emit changed();
    emit dragStarted();
}

void LuProgressBarState::dragUpdate(double x, double width)
{
    if (m_gesture != Gesture::Drag)
        return;
    updateFromX(x, width);
    emit changed();
}

void LuProgressBarState::dragEnd()
{
    if (m_gesture != Gesture::Drag)
        return;
    emit seek(previewPosition());
    emit dragEnded();
    m_gesture = Gesture::None;
    emit changed();
}

void LuProgressBarState::cancel()
{
    // Kept because the gesture is cleared before the signals go out.
    const Gesture was = m_gesture;
    if (was == Gesture::None)
        return;
    m_gesture = Gesture::None;
    emit changed();
    if (was == Gesture::Drag)
        emit dragEnded();
}

} // namespace lu
