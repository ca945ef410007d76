// The theme mode the user chose: light, dark or following the desktop.
#pragma once

#include "core/secure_store.h"

#include "core/holders.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lu {

class ThemeProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    // The mode by its stored word ("light", "dark", "system"), for QML.
    Q_PROPERTY(QString modeName READ currentModeName NOTIFY changed)

public:
    enum class Mode { light, dark, system };
    Q_ENUM(Mode)

    static QString storageKey() { return QStringLiteral("lu_theme_mode"); }

    // No default constructor: QML must reach the shared instance through create().
    explicit ThemeProvider(QObject *parent, SecureStore store = SecureStore());
    static ThemeProvider *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<ThemeProvider>(); }

    Mode mode() const { return m_mode; }

    // Reads the stored mode. A read error keeps the current mode and notifies nobody.
    QCoro::Task<> load();
    // Applies at once, then stores; a failed write keeps the mode for this run.
    QCoro::Task<> setMode(Mode mode);
    Q_INVOKABLE void choose(const QString &name) { setMode(modeFromStored(name)); }
    QString currentModeName() const { return modeName(m_mode); }

    // Only the exact words "light" and "system" mean anything but dark.
    static Mode modeFromStored(const std::optional<QString> &stored);
    static QString modeName(Mode mode);

signals:
    void changed();

private:
    Mode m_mode = Mode::dark;
    SecureStore m_store;
};

} // namespace lu
