// The application's one floating message: pages and code outside any page ask here, the root shows it.
#pragma once

#include "core/holders.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lu {

class FloatingMessages : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Messages)
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY shown)
    Q_PROPERTY(QColor background READ background NOTIFY shown)

public:
    static FloatingMessages &instance();
    static FloatingMessages *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<FloatingMessages>(); }

    static QColor errorColor() { return QColor(0xFFD32F2F); }
    static QColor infoColor() { return QColor(0xFF2E7D32); }

    // Each replaces the message on screen at once.
    Q_INVOKABLE void showAuthError(const QString &message) { show(message, errorColor()); }
    Q_INVOKABLE void showAuthInfo(const QString &message) { show(message, infoColor()); }
    Q_INVOKABLE void show(const QString &message, const QColor &background);

    QString text() const { return m_text; }
    QColor background() const { return m_background; }
    // How many messages were asked for; tests count with it.
    int count() const { return m_count; }

signals:
    void shown();

private:
    explicit FloatingMessages(QObject *parent) : QObject(parent) {}

    QString m_text;
    QColor m_background;
    int m_count = 0;
};

} // namespace lu
