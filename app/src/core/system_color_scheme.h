// The desktop's light or dark preference, read from the freedesktop settings portal.
#pragma once

#include <QDBusMessage>
#include <QObject>

namespace lu {

class SystemColorScheme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY changed)

public:
    static SystemColorScheme &instance();

    explicit SystemColorScheme(QObject *parent = nullptr);

    // Light until the portal says otherwise; a portal that cannot be read leaves it light.
    bool prefersDark() const { return m_prefersDark; }

    // Asks the portal once and follows its change signal from then on. Never blocks.
    void start();

    // The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, 0 no preference.
    static bool isDarkValue(uint value) { return value == 1; }

signals:
    void changed();

private slots:
    void onSettingChanged(const QDBusMessage &message);

private:
    void setPrefersDark(bool dark);

    bool m_prefersDark = false;
    bool m_started = false;
};

} // namespace lu
