#include "navigator.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QMetaObject>

#include <type_traits>

namespace lu {

// Qt 6.4 builds a singleton with its default constructor when it has one, ignoring create().
static_assert(!std::is_default_constructible_v<NavigatorKey>);

NavigatorKey *navigatorKey()
{
    static QPointer<NavigatorKey> key;
    if (!key)
        key = new NavigatorKey(QCoreApplication::instance());
    return key;
}

NavigatorKey *NavigatorKey::create(QQmlEngine *, QJSEngine *)
{
    NavigatorKey *key = navigatorKey();
    QJSEngine::setObjectOwnership(key, QJSEngine::CppOwnership);
    return key;
}

void NavigatorKey::attach(QQuickItem *stackView)
{
    m_stack = stackView;
    emit attachedChanged();
}

bool NavigatorKey::push(const QUrl &page, const QVariantMap &properties)
{
    if (!m_stack)
        return false;
    QVariant result;
    return QMetaObject::invokeMethod(m_stack, "pushPage", Q_RETURN_ARG(QVariant, result),
                                     Q_ARG(QVariant, page), Q_ARG(QVariant, properties));
}

bool NavigatorKey::pop()
{
    if (!m_stack)
        return false;
    QVariant result;
    return QMetaObject::invokeMethod(m_stack, "popPage", Q_RETURN_ARG(QVariant, result));
}

int NavigatorKey::depth() const
{
    return m_stack ? m_stack->property("depth").toInt() : 0;
}

} // namespace lu
