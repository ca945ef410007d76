#include "floating_messages.h"

#include <QCoreApplication>

namespace lu {

FloatingMessages &FloatingMessages::instance()
{
    static FloatingMessages *messages = new FloatingMessages(QCoreApplication::instance());
    return *messages;
}

void FloatingMessages::show(const QString &message, const QColor &background)
{
    m_text = message;
    m_background = background;
    ++m_count;
    emit shown();
}

} // namespace lu
