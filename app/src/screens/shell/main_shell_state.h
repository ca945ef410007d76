// Keeps the signed-in user's own data in step with the session: loaded when a session starts, cleared when it
// ends. Every per-user holder joins here, so the shell is the one place that reacts to sign-in and sign-out.
#pragma once

#include "providers/auth_provider.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace lu {

// One holder of per-user data. A holder with `loaded` loads once per session; one without reloads on every
// change of the session holder (sign-in, profile change, refresh) and clears on every change while signed out.
struct UserData
{
    std::function<bool()> loaded;
    std::function<void()> load;
    std::function<void()> clear;
};

class MainShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MainShellState(QObject *parent = nullptr);
    ~MainShellState() override;

    // The application's per-user holders; tests hand in their own.
    QList<UserData> applicationUserData();
    void setUserData(QList<UserData> data) { m_userData = std::move(data); }
    void setProvider(AuthProvider *provider) { m_provider = provider; }

    // Listens to the session holder from now on and brings everything in line once.
    Q_INVOKABLE void start();
    Q_INVOKABLE void syncLibrary();

private:
    QPointer<AuthProvider> m_provider;
    QList<UserData> m_userData;
    QMetaObject::Connection m_listener;
};

} // namespace lu
