/*
 * Turns route names into page addresses and drives the attached stack view by calling its QML
 * methods by name. The lookup table and the names QML sees are both expanded from core/routes.def,
 * so they agree. Opening and replacing go through show(), which needs attach() to have run;
 * without a live stack view they report failure. The origin record is kept apart from the stack
 * and works without one.
 */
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
#define LU_ROUTE(id, name, file) {QStringLiteral(name), QStringLiteral(file)},
#include "core/routes.def"
#undef LU_ROUTE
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
    // QHash keeps no stable order, so the names are sorted to give the same list on every run.
    QStringList names = table().keys();
    names.sort();
    return names;
}

RouteNames::RouteNames(QObject *parent) : QQmlPropertyMap(this, parent)
{
#define LU_ROUTE(id, name, file) insert(QStringLiteral(#id), QStringLiteral(name));
#include "core/routes.def"
#undef LU_ROUTE
    // Closes the map to new keys, so it has to follow the inserts.
    freeze();
}

NavigatorKey &NavigatorKey::instance()
{
    // The application owns the object, so the first call must come after the application exists;
    // otherwise it would have no parent.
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

// Null covers an unknown route, no stack view, a failed call and a method that returned no object;
// open() and replace() turn that into false.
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
    // QML functions with untyped parameters expose them and their result as QVariant, so the
    // arguments are wrapped that way to match the signature.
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
    // True says only that popPage could be called; its result is not looked at.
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
    // One record is held at a time: marking a second poster replaces the first.
    m_originTag = tag;
    m_origin = {{QStringLiteral("rect"), sceneRect}, {QStringLiteral("image"), image}};
}

QVariantMap NavigatorKey::takeOrigin(const QString &tag)
{
    // A different tag leaves the record in place for the page it belongs to.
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
