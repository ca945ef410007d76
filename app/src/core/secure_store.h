// The per-user encrypted key-value store (the desktop's keyring).
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

struct SecureRead {
    bool ok = false;                // false: the store could not be read
    std::optional<QString> value;   // none: nothing stored under the key
};

class SecureStore
{
public:
    explicit SecureStore(QString service = defaultService());

    static QString defaultService();
    // Tests run against their own entries in the real keyring.
    static void setDefaultService(const QString &service);

    QCoro::Task<SecureRead> read(QString key) const;
    QCoro::Task<bool> write(QString key, QString value) const;
    QCoro::Task<bool> remove(QString key) const;

private:
    QString m_service;
};

} // namespace lu
