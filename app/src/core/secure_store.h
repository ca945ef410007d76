// The per-user encrypted key-value store (the desktop's keyring).
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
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

    // Reading waits as long as the keyring takes: nothing waits on it but the session it may restore, and a
    // person may unlock the keyring minutes later. Writing and removing give up after changeTimeout() and report
    // a failure (the keyring may still carry the change out later): a locked keyring whose password prompt nobody
    // answers must not hold a sign-in or a sign-out for ever.
    QCoro::Task<SecureRead> read(QString key) const;
    QCoro::Task<bool> write(QString key, QString value) const;
    QCoro::Task<bool> remove(QString key) const;

    static std::chrono::milliseconds changeTimeout();
    static void setChangeTimeout(std::chrono::milliseconds timeout);   // tests

private:
    QString m_service;
};

} // namespace lu
