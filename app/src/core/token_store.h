// The session's bearer token in the desktop's keyring.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace lu {

// The keyring could not be read or changed; callers decide how the session copes.
class StorageError : public std::exception
{
public:
    explicit StorageError(const char *what) : m_what(what) {}
    const char *what() const noexcept override { return m_what; }

private:
    const char *m_what;   // a literal: the message never carries the token
};

class TokenStore
{
public:
    static TokenStore &instance();
    static QString storageKey();

    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<> write(QString token);
    QCoro::Task<> remove();
};

} // namespace lu
