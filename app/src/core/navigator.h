// The root navigator's handle and the application's routes: pages open by name with their inputs, from pages and
// from code outside any page (push messages, links). Only the application's own pages can be opened.
#pragma once

#include "core/holders.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lu {

// Route names and the page each opens. A page's file lives in its feature folder under screens/.
struct Routes
{
    static constexpr const char *player = "player";
    static constexpr const char *login = "login";
    static constexpr const char *registration = "register";
    static constexpr const char *verify = "verify";
    static constexpr const char *forgotPassword = "forgot_password";
    static constexpr const char *resetPassword = "reset_password";
    static constexpr const char *profileEdit = "profile_edit";
    static constexpr const char *detail = "detail";
    static constexpr const char *continueWatching = "continue_watching";
    static constexpr const char *tv = "tv";
    static constexpr const char *browseResults = "browse_results";
    static constexpr const char *seeAll = "see_all";
    static constexpr const char *actor = "actor"; // {actorId, name, photoUrl}
    static constexpr const char *ticket = "ticket"; // {ticketId}
    static constexpr const char *notifications = "notifications";
    // Pages reached from the account tab.
    static constexpr const char *subscription = "subscription";
    static constexpr const char *transactions = "transactions";
    static constexpr const char *downloads = "downloads";
    static constexpr const char *tickets = "tickets";

    // The page of a route inside the application's module; empty for an unknown name.
    static QUrl page(const QString &name);
    static QStringList names();
};

class NavigatorKey : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON

public:
    static NavigatorKey &instance();
    static NavigatorKey *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<NavigatorKey>(); }

    // The root registers its stack view here once it exists.
    Q_INVOKABLE void attach(QQuickItem *stackView);

    // Pushes the page of a route with its inputs; false for an unknown route or when no navigator is attached.
    Q_INVOKABLE bool open(const QString &route, const QVariantMap &inputs = {});
    // The same, handing back the page that was pushed (null when none was), for code that follows the page.
    QObject *push(const QString &route, const QVariantMap &inputs = {});
    // Swaps the page on top for the page of a route (sign-in and registration trade places this way).
    Q_INVOKABLE bool replace(const QString &route, const QVariantMap &inputs = {});
    Q_INVOKABLE bool pop();
    // Closes every page above the first.
    Q_INVOKABLE bool popToRoot();
    Q_INVOKABLE QStringList routes() const { return Routes::names(); }
    Q_INVOKABLE int depth() const;

    // Shared-element hand-over: a poster records where it was on screen under its tag before it opens a page, and
    // the page that shows the same tag takes it to fly the picture into place. A record is taken once.
    Q_INVOKABLE void markOrigin(const QString &tag, const QRectF &sceneRect, const QString &image);
    Q_INVOKABLE QVariantMap takeOrigin(const QString &tag);

private:
    explicit NavigatorKey(QObject *parent) : QObject(parent) {}
    QObject *show(const char *method, const QString &route, const QVariantMap &inputs);
    QPointer<QQuickItem> m_stack;
    QString m_originTag;
    QVariantMap m_origin;
};

} // namespace lu
