// Overlay and input: whether the controls show and when they hide, the lock, full screen, the brightness and
// volume indicators, the seek ripple and the dimming the brightness gesture sets. Knows nothing of the engine.
#pragma once

#include "session/player_clock.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace lu {

class PlayerOverlay : public QObject
{
    Q_OBJECT

public:
    // `mayHide` tells whether the controls may go now (they stay while the media is paused).
    PlayerOverlay(std::shared_ptr<PlayerClock> clock, std::function<bool()> mayHide, QObject *parent = nullptr);

    void setActive(bool active) { m_active = active; }

    void setControls(bool visible);
    void scheduleHide();
    void onTapScreen();
    void onPointerMoved();
    void lock();
    void unlock();
    void toggleFullscreen();
    void beginScrub();
    void endScrub();
    void settingsOpened();
    void settingsClosed();
    // Records a ripple flash; returns the seconds it now shows.
    int flashRipple(bool forward);
    void adjustBrightness(double delta);
    void showHud(std::optional<double> brightness, std::optional<double> volume);
    // Leaving the page: timers stop, full screen ends, dimming goes.
    void teardown();

    bool controlsVisible() const { return m_controlsVisible; }
    bool locked() const { return m_locked; }
    bool fullscreen() const { return m_fullscreen; }
    std::optional<double> hudBrightness() const { return m_hudBrightness; }
    std::optional<double> hudVolume() const { return m_hudVolume; }
    bool rippleForward() const { return m_rippleForward; }
    int rippleSeconds() const { return m_rippleSeconds; }
    double brightness() const { return m_brightness; }

    static constexpr int kHideMs = 4000;
    static constexpr int kHudMs = 800;
    static constexpr int kRippleMs = 700;

signals:
    void changed();
    void controlsVisibleChanged(bool visible);
    void fullscreenRequested(bool on);
    void rippleFlashed();

private:
    bool rippleRunning() const;

    std::shared_ptr<PlayerClock> m_clock;
    std::function<bool()> m_mayHide;
    bool m_active = false;
    bool m_controlsVisible = true;
    bool m_locked = false;
    bool m_fullscreen = false;
    bool m_scrubbing = false;
    bool m_settingsOpen = false;
    std::optional<double> m_hudBrightness;
    std::optional<double> m_hudVolume;
    bool m_rippleForward = true;
    int m_rippleSeconds = 10;
    qint64 m_rippleStartMs = -1;
    double m_brightness = 1.0;
    std::unique_ptr<PlayerClock::Timer> m_hideTimer;
    std::unique_ptr<PlayerClock::Timer> m_hudTimer;
};

} // namespace lu
