// Push messages shown as local notifications.
#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace lu {

class PushService : public QObject
{
    Q_OBJECT
public:
    static PushService &instance();

    // Start-up waits for this; until a messaging layer exists there is nothing to connect to.
    QCoro::Task<> initialize();
    bool initialized() const { return m_initialized; }

private:
    using QObject::QObject;
    bool m_initialized = false;
};

} // namespace lu
