// The root navigator's handle and the application's routes: pages open by name with their inputs, from pages and
// from code outside any page (push messages, links). Only the application's own pages can be opened.
#pragma once

#include "core/holders.h"

#include <QQmlPropertyMap>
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

// Route names and the page each opens, from the one table in core/routes.def.
struct Routes
{
#define LU_ROUTE(id, name, file) static constexpr const char *id = name;
#include "core/routes.def"
#undef LU_ROUTE

    // The page of a route inside the application's module; empty for an unknown name.
    static QUrl page(const QString &name);
    static QStringList names();
};

// QML's view of the same table: Routes.detail is "detail", so QML never spells a route.
class RouteNames : public QQmlPropertyMap
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Routes)
    QML_SINGLETON

public:
    explicit RouteNames(QObject *parent = nullptr);
    static RouteNames *create(QQmlEngine *, QJSEngine *) { return new RouteNames; }
    // The identifiers (Routes[id] is the route's name).
    Q_INVOKABLE QStringList ids() const { return keys(); }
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
