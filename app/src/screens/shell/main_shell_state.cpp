#include "main_shell_state.h"

#include "core/localization.h"
#include "providers/auth_provider.h"
#include "providers/library_provider.h"
#include "providers/notification_provider.h"
#include "providers/subscription_provider.h"

namespace lu {

MainShellState::MainShellState(QObject *parent) : QObject(parent), m_userData(applicationUserData()) {}

MainShellState::~MainShellState()
{
    disconnect(m_listener);
}

QList<UserData> MainShellState::applicationUserData()
{
    // Looked up when used, not here: the shell may exist before the root does (tests).
    return {
        // Watched marks are each account's own; the visitor's stay on the device for the visitor.
        UserData{[] { return holder<LibraryProvider>()->loaded(); },
                 [this] {
                     const std::optional<AppUser> &user = m_provider->user();
                     holder<LibraryProvider>()->setWatchedOwner(user ? user->email() : QString());
                     holder<LibraryProvider>()->load();
                 },
                 [] {
                     holder<LibraryProvider>()->setWatchedOwner({});
                     holder<LibraryProvider>()->clear();
                 }},
        // Asked again on every change of the session while signed in.
        UserData{nullptr, [] { holder<NotificationProvider>()->load(); }, [] { holder<NotificationProvider>()->clear(); }},
        // Asked for when a session starts, so the payment history is ready; dropped when it ends.
        UserData{[] { return holder<SubscriptionProvider>()->transactionsLoaded(); },
                 [] { holder<SubscriptionProvider>()->loadTransactions(); },
                 [] { holder<SubscriptionProvider>()->clearUserData(); }},
    };
}

void MainShellState::start()
{
    if (m_listener)
        return;
    if (!m_provider)
        m_provider = holder<AuthProvider>();
    m_listener = connect(m_provider, &AuthProvider::changed, this, &MainShellState::syncLibrary);
    // The user's lists hold titles in the language they were asked in.
    Localization::onLanguageChange(this, [this] {
        if (!m_provider || !m_provider->isAuthenticated())
            return;
        // The profile carries the plan's name, in the language it was asked in.
        m_provider->refreshUser();
        for (const UserData &data : m_userData)
            data.load();
    });
    syncLibrary();
}

void MainShellState::syncLibrary()
{
    if (!m_provider)
        return;
    const bool signedIn = m_provider->isAuthenticated();
    for (const UserData &data : m_userData) {
        const bool loaded = data.loaded && data.loaded();
        if (signedIn) {
            if (!loaded)
                data.load();
        } else if (loaded || !data.loaded) {
            data.clear();
        }
    }
}

} // namespace lu
