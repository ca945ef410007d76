// How state holders and process-wide services reach QML, without core or the holders knowing the root.
//
// The root (LumoraApp) installs the lookup that creates a holder on first use; holders and pages ask through
// `holder<T>()`. Each QML singleton's `create` is one line: `return qmlSingleton<T>();`.
#pragma once

#include <QJSEngine>
#include <QMetaObject>
#include <QObject>

#include <concepts>
#include <functional>
#include <type_traits>

namespace lu {

using HolderLookup = std::function<QObject *(const QMetaObject &)>;

// Set by the root when it is built and cleared when it goes; one root at a time.
void setHolderLookup(HolderLookup lookup);
// The holder of this type, created on first use; fatal when no root is installed.
QObject *lookupHolder(const QMetaObject &type);

template<typename T>
T *holder()
{
    return static_cast<T *>(lookupHolder(T::staticMetaObject));
}

// Process-wide services: `static T &instance()`, created on first use, parented to the application.
template<typename T>
concept ProcessWide = requires { { T::instance() } -> std::same_as<T &>; };

// Hands QML an object it must never delete.
template<typename T>
T *qmlShared(T *object)
{
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

// The shared object QML sees for a singleton type. Qt 6.4 builds a singleton with its default constructor when
// it has one and ignores create(), which would make a second, unshared object: such types must have none.
template<typename T>
T *qmlSingleton()
{
    static_assert(!std::is_default_constructible_v<T>, "QML would construct its own copy instead of calling create()");
    if constexpr (ProcessWide<T>)
        return qmlShared(&T::instance());
    else
        return qmlShared(holder<T>());
}

} // namespace lu
