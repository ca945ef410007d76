/*
 * Keeps one token in the secure storage under a fixed key, through coroutines that turn a failed
 * result into a StorageError. Each call's store is a local of the coroutine, so it lives across
 * the co_await.
 */
#include "token_store.h"

#include "secure_store.h"

namespace lu {

TokenStore &TokenStore::instance()
{
    static TokenStore store;
    return store;
}

QString TokenStore::storageKey()
{
    return QStringLiteral("lu_auth_token");
}

// A fresh store per call, so a service name set after start-up (tests) is honoured.
QCoro::Task<std::optional<QString>> TokenStore::read()
{
    const SecureStore store;
    SecureRead got = co_await store.read(storageKey());
    // Checked before the value is used, so failure reaches the caller as an exception.
    if (!got.ok)
        throw StorageError("the secure storage could not be read");
    co_return std::move(got.value);
}

QCoro::Task<> TokenStore::write(QString token)
{
    const SecureStore store;
    const bool written = co_await store.write(storageKey(), std::move(token));
    if (!written)
        throw StorageError("the secure storage could not be written");
}

QCoro::Task<> TokenStore::remove()
{
    const SecureStore store;
    const bool removed = co_await store.remove(storageKey());
    if (!removed)
        throw StorageError("the secure storage entry could not be removed");
}

} // namespace lu
