/*
 * Each check answers from the auth holder's current state, and on a no runs the stored page opener
 * before returning false, so the caller only has to stop.
 */
#include "screens/shell/access_gate.h"

#include "core/localization.h"
#include "core/navigator.h"
#include "providers/auth_provider.h"

#include <QCoreApplication>

namespace lu {

AccessGate::AccessGate(QObject *parent) : QObject(parent)
{
    // Empty openers become the navigator's routes, so both checks can call theirs without testing
    // for null.
    setPages({}, {});
}

AccessGate &AccessGate::instance()
{
    static AccessGate *gate = new AccessGate(QCoreApplication::instance());
    return *gate;
}

void AccessGate::setPages(std::function<void()> signIn, std::function<void()> plans)
{
    m_signIn = signIn ? std::move(signIn) : [] { NavigatorKey::instance().open(Routes::login); };
    m_plans = plans ? std::move(plans) : [] {
        // The title is translated when the page opens, so it follows the current language.
        NavigatorKey::instance().open(
            Routes::subscription, {{QStringLiteral("title"), Localization::translate(QStringLiteral("subscription.title"))}});
    };
}

bool AccessGate::signedIn()
{
    if (holder<AuthProvider>()->isAuthenticated())
        return true;
    m_signIn();
    return false;
}

bool AccessGate::subscribed()
{
    const std::optional<AppUser> &user = holder<AuthProvider>()->user();
    if (user && user->isSubscribed())
        return true;
    m_plans();
    return false;
}

} // namespace lu
