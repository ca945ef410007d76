/*
 * Shows one message at a time, with a single-shot timer standing for "something is on screen".
 * Snacks queue while it runs and follow in order when it ends; direct messages replace the current
 * one and leave the queue alone.
 */
#include "floating_messages.h"

#include <QCoreApplication>

namespace lu {

FloatingMessages &FloatingMessages::instance()
{
    static FloatingMessages *messages = new FloatingMessages(QCoreApplication::instance());
    return *messages;
}

FloatingMessages::FloatingMessages(QObject *parent) : QObject(parent)
{
    m_onScreen.setSingleShot(true);
    connect(&m_onScreen, &QTimer::timeout, this, &FloatingMessages::showNext);
}

void FloatingMessages::show(const QString &message, const QColor &background)
{
    m_text = message;
    m_background = background;
    ++m_count;
    m_onScreen.start(m_displayMs);
    emit shown();
}

void FloatingMessages::showSnack(const QString &message, bool success)
{
    const QColor color = success ? infoColor() : errorColor();
    if (m_onScreen.isActive())
        m_waiting.append({message, color});
    else
        show(message, color);
}

void FloatingMessages::dismissed()
{
    // Without the stop, an empty queue would leave the timer running and the next snack would wait
    // behind nothing.
    m_onScreen.stop();
    showNext();
}

void FloatingMessages::showNext()
{
    if (m_waiting.isEmpty())
        return;
    const auto [message, color] = m_waiting.takeFirst();
    show(message, color);
}

} // namespace lu
