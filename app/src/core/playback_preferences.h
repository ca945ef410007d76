// The player's local preferences, kept across runs in the same preferences store as the interface language
// (QSettings): whether the desktop's media controls (MPRIS) may drive the player, hardware decoding, the volume and
// mute, the subtitle language preferred for titles never watched, and the subtitle language chosen for each title
// (a series keeps one for all its episodes). They reach the player as inputs of its page
// (screens/player/PlayerPage.qml) when a page opens.
#pragma once

#include "core/holders.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;
class QSettings;

namespace lu {

class PlaybackPreferences : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // On by default.
    Q_PROPERTY(bool mediaControls READ mediaControls WRITE setMediaControls NOTIFY changed)
    // "auto" (the default) or "off".
    Q_PROPERTY(QString hardwareDecoding READ hardwareDecoding WRITE setHardwareDecoding NOTIFY changed)
    // A language tag ("fa", "en"), or empty for no subtitles.
    Q_PROPERTY(QString subtitleLanguage READ subtitleLanguage WRITE setSubtitleLanguage NOTIFY changed)
    // 0-1, the level kept while muted.
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY volumeChanged)

public:
    static QString mediaControlsKey() { return QStringLiteral("player/mediaControls"); }
    static QString hardwareDecodingKey() { return QStringLiteral("player/hardwareDecoding"); }
    static QString hardwareDecodingAuto() { return QStringLiteral("auto"); }
    static QString hardwareDecodingOff() { return QStringLiteral("off"); }
    static QString subtitleLanguageKey() { return QStringLiteral("player/subtitleLanguage"); }
    static QString volumeKey() { return QStringLiteral("player/volume"); }
    static QString mutedKey() { return QStringLiteral("player/muted"); }
    // One entry a title under this group, "<type>-<id>" (see titleKey).
    static QString titleSubtitlesGroup() { return QStringLiteral("player/subtitlesByTitle"); }
    // Longer texts are no language tag: refused rather than stored.
    static constexpr qsizetype kMaxLanguageChars = 64;
    // A volume being dragged is written once it rests this long, and at exit.
    static constexpr int kVolumeWriteDelayMs = 1000;

    // The key a title's subtitle choice is kept under: a series for all its episodes.
    static QString titleKey(const QString &mediaType, qint64 id);

    // settingsFile empty: the user's preferences store. Reads the remembered choices at once.
    explicit PlaybackPreferences(QString settingsFile, QObject *parent = nullptr);
    ~PlaybackPreferences() override;

    static PlaybackPreferences &instance();
    static PlaybackPreferences *create(QQmlEngine *, QJSEngine *) { return qmlShared(&instance()); }

    bool mediaControls() const { return m_mediaControls; }
    // Applies to player pages opened from now on; stored at once.
    void setMediaControls(bool on);

    QString hardwareDecoding() const { return m_hardwareDecoding; }
    // "auto" or "off"; any other word is ignored.
    void setHardwareDecoding(const QString &mode);

    QString subtitleLanguage() const { return m_subtitleLanguage; }
    void setSubtitleLanguage(const QString &language);

    double volume() const { return m_volume; }
    bool muted() const { return m_muted; }
    // What the player reports as the person changes the volume.
    Q_INVOKABLE void rememberVolume(double level, bool muted);

    // The language to show a title's subtitles in: the one last chosen for it (empty when subtitles were turned
    // off), else the preferred language.
    Q_INVOKABLE QString subtitleFor(const QString &titleKey) const;
    Q_INVOKABLE void rememberSubtitle(const QString &titleKey, const QString &language);

signals:
    void changed();
    void volumeChanged();

private:
    std::unique_ptr<QSettings> openSettings() const;
    void writeVolume();

    QString m_settingsFile;
    bool m_mediaControls = true;
    QString m_hardwareDecoding = hardwareDecodingAuto();
    QString m_subtitleLanguage;
    double m_volume = 1.0;
    bool m_muted = false;
    QTimer m_volumeWrite;
};

} // namespace lu
