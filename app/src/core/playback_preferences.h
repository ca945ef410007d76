// The player's local preferences, kept across runs in the same preferences store as the interface language
// (QSettings): whether the desktop's media controls (MPRIS) may drive the player, and hardware decoding. Both reach
// the player as inputs of its page (screens/player/PlayerPage.qml) when a page opens.
#pragma once

#include "core/holders.h"

#include <QObject>
#include <QString>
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

public:
    static QString mediaControlsKey() { return QStringLiteral("player/mediaControls"); }
    static QString hardwareDecodingKey() { return QStringLiteral("player/hardwareDecoding"); }
    static QString hardwareDecodingAuto() { return QStringLiteral("auto"); }
    static QString hardwareDecodingOff() { return QStringLiteral("off"); }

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

signals:
    void changed();

private:
    std::unique_ptr<QSettings> openSettings() const;

    QString m_settingsFile;
    bool m_mediaControls = true;
    QString m_hardwareDecoding = hardwareDecodingAuto();
};

} // namespace lu
