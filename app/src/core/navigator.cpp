#include "navigator.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

namespace lu {

namespace {

const QHash<QString, QString> &table()
{
    // Paths inside the module's resources; nothing here comes from outside the program.
    static const QHash<QString, QString> routes{
        {QString::fromLatin1(Routes::player), QStringLiteral("screens/player/PlayerPage.qml")},
        {QString::fromLatin1(Routes::login), QStringLiteral("screens/auth/LoginScreen.qml")},
        {QString::fromLatin1(Routes::registration), QStringLiteral("screens/auth/RegisterScreen.qml")},
        {QString::fromLatin1(Routes::verify), QStringLiteral("screens/auth/VerifyScreen.qml")},
        {QString::fromLatin1(Routes::forgotPassword), QStringLiteral("screens/auth/ForgotPasswordScreen.qml")},
        {QString::fromLatin1(Routes::resetPassword), QStringLiteral("screens/auth/ResetPasswordScreen.qml")},
        {QString::fromLatin1(Routes::profileEdit), QStringLiteral("screens/account/ProfileEditScreen.qml")},
        {QString::fromLatin1(Routes::detail), QStringLiteral("screens/detail/DetailScreen.qml")},
        {QString::fromLatin1(Routes::continueWatching), QStringLiteral("screens/library/ContinueWatchingScreen.qml")},
        {QString::fromLatin1(Routes::tv), QStringLiteral("screens/tv/TvScreen.qml")},
        {QString::fromLatin1(Routes::browseResults), QStringLiteral("screens/browse/BrowseResultsScreen.qml")},
        {QString::fromLatin1(Routes::seeAll), QStringLiteral("screens/browse/SeeAllScreen.qml")},
        {QString::fromLatin1(Routes::actor), QStringLiteral("screens/actor/ActorScreen.qml")},
        {QString::fromLatin1(Routes::subscription), QStringLiteral("screens/subscription/SubscriptionScreen.qml")},
        {QString::fromLatin1(Routes::transactions), QStringLiteral("screens/subscription/TransactionsScreen.qml")},
        {QString::fromLatin1(Routes::downloads), QStringLiteral("screens/downloads/DownloadsScreen.qml")},
        {QString::fromLatin1(Routes::tickets), QStringLiteral("screens/tickets/TicketsScreen.qml")},
        {QString::fromLatin1(Routes::ticket), QStringLiteral("screens/tickets/TicketDetailScreen.qml")},
        {QString::fromLatin1(Routes::notifications), QStringLiteral("screens/notifications/NotificationsScreen.qml")},
    };
    return routes;
}

} // namespace

QUrl Routes::page(const QString &name)
{
    const auto it = table().constFind(name);
    if (it == table().cend())
        return {};
    return QUrl(QStringLiteral("qrc:/Lumora/") + *it);
}

QStringList Routes::names()
{
    QStringList names = table().keys();
    names.sort();
    return names;
}

NavigatorKey &NavigatorKey::instance()
{
    static NavigatorKey *key = new NavigatorKey(QCoreApplication::instance());
    return *key;
}

void NavigatorKey::attach(QQuickItem *stackView)
{
    m_stack = stackView;
}

bool NavigatorKey::open(const QString &route, const QVariantMap &inputs)
{
    return show("pushPage", route, inputs) != nullptr;
}

QObject *NavigatorKey::push(const QString &route, const QVariantMap &inputs)
{
    return show("pushPage", route, inputs);
}

bool NavigatorKey::replace(const QString &route, const QVariantMap &inputs)
{
    return show("replacePage", route, inputs) != nullptr;
}

QObject *NavigatorKey::show(const char *method, const QString &route, const QVariantMap &inputs)
{
    const QUrl page = Routes::page(route);
    if (page.isEmpty()) {
        qCWarning(lcNav) << "no route named" << route;
        return nullptr;
    }
    if (!m_stack)
        return nullptr;
    qCDebug(lcNav) << method << route;
    QVariant result;
    if (!QMetaObject::invokeMethod(m_stack, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, page),
                                   Q_ARG(QVariant, inputs)))
        return nullptr;
    return result.value<QObject *>();
}

bool NavigatorKey::pop()
{
    if (!m_stack)
        return false;
    QVariant result;
    return QMetaObject::invokeMethod(m_stack, "popPage", Q_RETURN_ARG(QVariant, result));
}

bool NavigatorKey::popToRoot()
{
    if (!m_stack)
        return false;
    QVariant result;
    return QMetaObject::invokeMethod(m_stack, "popToRootPage", Q_RETURN_ARG(QVariant, result));
}

void NavigatorKey::markOrigin(const QString &tag, const QRectF &sceneRect, const QString &image)
{
    m_originTag = tag;
    m_origin = {{QStringLiteral("rect"), sceneRect}, {QStringLiteral("image"), image}};
}

QVariantMap NavigatorKey::takeOrigin(const QString &tag)
{
    if (tag.isEmpty() || tag != m_originTag)
        return {};
    m_originTag.clear();
    return std::exchange(m_origin, {});
}

int NavigatorKey::depth() const
{
    return m_stack ? m_stack->property("depth").toInt() : 0;
}

} // namespace lu
