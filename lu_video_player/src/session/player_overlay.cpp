/*
 * Holds the state of what is drawn over the video and reports changes through signals. Taps,
 * pointer moves, scrubbing and the settings sheet all work on a single one-shot hide timer, which
 * tests its conditions when it fires rather than when it starts. That timer starts only after
 * setActive(true), and teardown makes late callbacks harmless by clearing the same flag.
 */
#include "session/player_overlay.h"

#include <algorithm>

namespace lu {

PlayerOverlay::PlayerOverlay(std::shared_ptr<PlayerClock> clock, std::function<bool()> mayHide, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_mayHide(std::move(mayHide))
{
}

void PlayerOverlay::setControls(bool visible)
{
    if (visible != m_controlsVisible) {
        m_controlsVisible = visible;
        emit controlsVisibleChanged(visible);
        emit changed();
        if (visible)
            scheduleHide();
        else if (m_hideTimer)
            m_hideTimer->cancel();
    } else if (visible) {
        // Already showing: nothing to signal, but the hide delay starts again, so a moving pointer
        // keeps the controls up.
        scheduleHide();
    }
}

void PlayerOverlay::scheduleHide()
{
    if (m_hideTimer)
        m_hideTimer->cancel();
    if (!m_active)
        return;
    // If a condition fails at this moment, the controls stay and no new timer starts until the
    // next scheduleHide, for example from endScrub. On success setControls cancels this same timer
    // from inside its callback, so a clock's cancel must allow that.
    m_hideTimer = m_clock->start(kHideMs, false, [this] {
        if (m_active && m_mayHide() && !m_scrubbing && !m_settingsOpen)
            setControls(false);
    });
}

void PlayerOverlay::onTapScreen()
{
    setControls(m_locked ? true : !m_controlsVisible);
}

void PlayerOverlay::onPointerMoved()
{
    if (!m_locked)
        setControls(true);
}

void PlayerOverlay::lock()
{
    m_locked = true;
    // Set directly rather than through setControls, so that one changed signal covers both the
    // lock and the controls.
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        emit controlsVisibleChanged(true);
    }
    emit changed();
    scheduleHide();
}

void PlayerOverlay::unlock()
{
    m_locked = false;
    emit changed();
    scheduleHide();
}

void PlayerOverlay::toggleFullscreen()
{
    m_fullscreen = !m_fullscreen;
    emit changed();
    emit fullscreenRequested(m_fullscreen);
}

void PlayerOverlay::beginScrub()
{
    m_scrubbing = true;
    if (m_hideTimer)
        m_hideTimer->cancel();
}

void PlayerOverlay::endScrub()
{
    m_scrubbing = false;
    scheduleHide();
}

void PlayerOverlay::settingsOpened()
{
    m_settingsOpen = true;
    if (m_hideTimer)
        m_hideTimer->cancel();
}

void PlayerOverlay::settingsClosed()
{
    m_settingsOpen = false;
    scheduleHide();
}

bool PlayerOverlay::rippleRunning() const
{
    return m_rippleStartMs >= 0 && m_clock->nowMs() - m_rippleStartMs < kRippleMs;
}

int PlayerOverlay::flashRipple(bool forward)
{
    // Repeated seeks the same way while the ripple still shows add up on it.
    if (rippleRunning() && forward == m_rippleForward) {
        // With a 700 ms window, forward flashes at 0, 500 and 1000 ms show 10, 20 and 30, as each
        // restarts the window; another at 1700 ms shows 10 again.
        m_rippleSeconds += 10;
    } else {
        m_rippleSeconds = 10;
        m_rippleForward = forward;
    }
    m_rippleStartMs = m_clock->nowMs();
    emit changed();
    emit rippleFlashed();
    return m_rippleSeconds;
}

void PlayerOverlay::adjustBrightness(double delta)
{
    m_brightness = std::clamp(m_brightness + delta, 0.0, 1.0);
    showHud(m_brightness, std::nullopt);
}

void PlayerOverlay::showHud(std::optional<double> brightness, std::optional<double> volume)
{
    // Both values are replaced, so a brightness change also removes a volume indicator still on
    // show.
    m_hudBrightness = brightness;
    m_hudVolume = volume;
    emit changed();
    if (m_hudTimer)
        m_hudTimer->cancel();
    m_hudTimer = m_clock->start(kHudMs, false, [this] {
        if (!m_active)
            return;
        m_hudBrightness.reset();
        m_hudVolume.reset();
        emit changed();
    });
}

void PlayerOverlay::teardown()
{
    // Cleared before any signal goes out, so a slot that calls scheduleHide cannot start the timer
    // again.
    m_active = false;
    for (auto *timer : {&m_hideTimer, &m_hudTimer})
        if (*timer)
            (*timer)->cancel();
    if (m_fullscreen) {
        m_fullscreen = false;
        emit fullscreenRequested(false);
    }
    m_brightness = 1.0;
    emit changed();
}

} // namespace lu
