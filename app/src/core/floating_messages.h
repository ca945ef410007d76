// The application's one floating message: pages and code outside any page ask here, the root shows it.
#pragma once

#include "core/holders.h"

#include <QColor>
#include <QObject>
#include <QList>
#include <QString>
#include <QTimer>
#include <utility>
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
    Q_PROPERTY(int displayMs READ displayMs CONSTANT)

public:
    static FloatingMessages &instance();
    static FloatingMessages *create(QQmlEngine *, QJSEngine *) { return qmlSingleton<FloatingMessages>(); }

    static QColor errorColor() { return QColor(0xFFD32F2F); }
    static QColor infoColor() { return QColor(0xFF2E7D32); }

    // Each replaces the message on screen at once.
    Q_INVOKABLE void showAuthError(const QString &message) { show(message, errorColor()); }
    Q_INVOKABLE void showAuthInfo(const QString &message) { show(message, infoColor()); }
    Q_INVOKABLE void show(const QString &message, const QColor &background);
    // Waits for the message on screen to go instead of replacing it: green when `success`, else red.
    Q_INVOKABLE void showSnack(const QString &message, bool success = false);
    // The window's host says the message went early (clicked away).
    Q_INVOKABLE void dismissed();

    // How long a message stays; the window's host uses the same.
    int displayMs() const { return m_displayMs; }
    void setDisplayMs(int ms) { m_displayMs = ms; }

    QString text() const { return m_text; }
    QColor background() const { return m_background; }
    // How many messages were asked for; tests count with it.
    int count() const { return m_count; }

signals:
    void shown();

private:
    explicit FloatingMessages(QObject *parent);
    void showNext();

    QString m_text;
    QColor m_background;
    int m_count = 0;
    int m_displayMs = 4000;
    QTimer m_onScreen;
    QList<std::pair<QString, QColor>> m_waiting;
};

} // namespace lu
