#include "playback_preferences.h"

#include <QCoreApplication>
#include <QSettings>

namespace lu {

PlaybackPreferences::PlaybackPreferences(QString settingsFile, QObject *parent)
    : QObject(parent), m_settingsFile(std::move(settingsFile))
{
    const std::unique_ptr<QSettings> settings = openSettings();
    m_mediaControls = settings->value(mediaControlsKey(), true).toBool();
    // Only the word "off" turns hardware decoding off.
    if (settings->value(hardwareDecodingKey()).toString() == hardwareDecodingOff())
        m_hardwareDecoding = hardwareDecodingOff();
}

PlaybackPreferences::~PlaybackPreferences() = default;

PlaybackPreferences &PlaybackPreferences::instance()
{
    static auto *preferences = new PlaybackPreferences({}, QCoreApplication::instance());
    return *preferences;
}

std::unique_ptr<QSettings> PlaybackPreferences::openSettings() const
{
    if (m_settingsFile.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
}

void PlaybackPreferences::setMediaControls(bool on)
{
    if (on == m_mediaControls)
        return;
    m_mediaControls = on;
    openSettings()->setValue(mediaControlsKey(), on);
    emit changed();
}

void PlaybackPreferences::setHardwareDecoding(const QString &mode)
{
    if (mode != hardwareDecodingAuto() && mode != hardwareDecodingOff())
        return;
    if (mode == m_hardwareDecoding)
        return;
    m_hardwareDecoding = mode;
    openSettings()->setValue(hardwareDecodingKey(), mode);
    emit changed();
}

} // namespace lu
