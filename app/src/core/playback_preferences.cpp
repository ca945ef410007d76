/*
 * Holds the player's remembered choices. The general ones are read once into members; their
 * setters then update the member, store the value and signal the change. Volume and mute are
 * stored later, through a single-shot timer that each change restarts, so a run of quick changes
 * ends in one write. Subtitle choices per title are not held in memory but read from and written
 * to the settings directly.
 */
#include "playback_preferences.h"

#include <QCoreApplication>
#include <QSettings>

#include <cmath>

namespace lu {

PlaybackPreferences::PlaybackPreferences(QString settingsFile, QObject *parent)
    : QObject(parent), m_settingsFile(std::move(settingsFile))
{
    const std::unique_ptr<QSettings> settings = openSettings();
    m_mediaControls = settings->value(mediaControlsKey(), true).toBool();
    // Only the word "off" turns hardware decoding off.
    if (settings->value(hardwareDecodingKey()).toString() == hardwareDecodingOff())
        m_hardwareDecoding = hardwareDecodingOff();
    // An over-long stored value is ignored, which leaves the member's default in place.
    const QString language = settings->value(subtitleLanguageKey()).toString();
    if (language.size() <= kMaxLanguageChars)
        m_subtitleLanguage = language;
    // A hand-edited or damaged value plays at full volume rather than at nothing or beyond the range.
    bool isNumber = false;
    const double level = settings->value(volumeKey()).toDouble(&isNumber);
    if (isNumber && std::isfinite(level) && level > 0 && level <= 1)
        m_volume = level;
    m_muted = settings->value(mutedKey(), false).toBool();

    m_volumeWrite.setSingleShot(true);
    m_volumeWrite.setInterval(kVolumeWriteDelayMs);
    connect(&m_volumeWrite, &QTimer::timeout, this, &PlaybackPreferences::writeVolume);
}

PlaybackPreferences::~PlaybackPreferences()
{
    // A change made within the write delay before shutdown would otherwise be lost.
    if (m_volumeWrite.isActive())
        writeVolume();
}

QString PlaybackPreferences::titleKey(const QString &mediaType, qint64 id)
{
    // Type "tv" with id 42 gives "tv-42", the form in which subtitleFor() and rememberSubtitle()
    // can take a title.
    return mediaType + QLatin1Char('-') + QString::number(id);
}

PlaybackPreferences &PlaybackPreferences::instance()
{
    static auto *preferences = new PlaybackPreferences({}, QCoreApplication::instance());
    return *preferences;
}

std::unique_ptr<QSettings> PlaybackPreferences::openSettings() const
{
    // Callers get a short-lived object of their own; destroying it writes its pending changes out.
    // An empty file name selects the application's default store.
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
    // An unknown mode is ignored, so only the two known words are ever stored from here.
    if (mode != hardwareDecodingAuto() && mode != hardwareDecodingOff())
        return;
    if (mode == m_hardwareDecoding)
        return;
    m_hardwareDecoding = mode;
    openSettings()->setValue(hardwareDecodingKey(), mode);
    emit changed();
}

} // namespace lu

namespace lu {

void PlaybackPreferences::setSubtitleLanguage(const QString &language)
{
    const QString tag = language.trimmed();
    // An empty tag passes and is stored like any other choice.
    if (tag.size() > kMaxLanguageChars || tag == m_subtitleLanguage)
        return;
    m_subtitleLanguage = tag;
    openSettings()->setValue(subtitleLanguageKey(), tag);
    emit changed();
}

void PlaybackPreferences::rememberVolume(double level, bool muted)
{
    // Keeps to the range the constructor accepts, so a stored level survives the next start.
    // Silence is carried by the flag alone: a call with 0 and true keeps 1.0 and muted.
    if (!std::isfinite(level) || level <= 0 || level > 1)
        level = 1.0;
    // Compared after the correction above, so an out-of-range level that ends up at the current
    // 1.0 with the same mute flag neither signals nor writes.
    if (level == m_volume && muted == m_muted)
        return;
    m_volume = level;
    m_muted = muted;
    emit volumeChanged();
    // Restarts the delay if it is already running.
    m_volumeWrite.start();
}

void PlaybackPreferences::writeVolume()
{
    m_volumeWrite.stop();
    const std::unique_ptr<QSettings> settings = openSettings();
    settings->setValue(volumeKey(), m_volume);
    settings->setValue(mutedKey(), m_muted);
}

QString PlaybackPreferences::subtitleFor(const QString &titleKey) const
{
    const std::unique_ptr<QSettings> settings = openSettings();
    const QString key = titleSubtitlesGroup() + QLatin1Char('/') + titleKey;
    // Checking for the key, not for text, lets a title's stored empty choice win over the general
    // language; an over-long entry falls back to the general one.
    if (!titleKey.isEmpty() && settings->contains(key)) {
        const QString language = settings->value(key).toString();
        if (language.size() <= kMaxLanguageChars)
            return language;
    }
    return m_subtitleLanguage;
}

// Leaves the general language untouched and emits no signal; the choice shows up the next time
// subtitleFor() is asked for this title.
void PlaybackPreferences::rememberSubtitle(const QString &titleKey, const QString &language)
{
    const QString tag = language.trimmed();
    if (titleKey.isEmpty() || tag.size() > kMaxLanguageChars)
        return;
    openSettings()->setValue(titleSubtitlesGroup() + QLatin1Char('/') + titleKey, tag);
}

} // namespace lu
