// The handle of the root navigator, for code that runs outside any page.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lu {

class NavigatorKey : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON
    Q_PROPERTY(bool attached READ isAttached NOTIFY attachedChanged)

public:
    static NavigatorKey *create(QQmlEngine *, QJSEngine *);

    // The root registers its stack view here once it exists.
    Q_INVOKABLE void attach(QQuickItem *stackView);
    bool isAttached() const { return !m_stack.isNull(); }
    QQuickItem *stackView() const { return m_stack; }

    // Pushes a page by its QML file; false when no navigator is attached.
    Q_INVOKABLE bool push(const QUrl &page, const QVariantMap &properties = {});
    Q_INVOKABLE bool pop();
    Q_INVOKABLE int depth() const;

signals:
    void attachedChanged();

private:
    // No default constructor: QML must reach the shared instance through create().
    explicit NavigatorKey(QObject *parent) : QObject(parent) {}
    friend NavigatorKey *navigatorKey();
    QPointer<QQuickItem> m_stack;
};

// Created on first use, read-only afterwards.
NavigatorKey *navigatorKey();

} // namespace lu
