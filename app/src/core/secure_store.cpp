#include "secure_store.h"

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>

namespace lu {

namespace {

QString &serviceName()
{
    static QString name = QStringLiteral("Lumora");
    return name;
}

} // namespace

SecureStore::SecureStore(QString service) : m_service(std::move(service)) {}

QString SecureStore::defaultService()
{
    return serviceName();
}

void SecureStore::setDefaultService(const QString &service)
{
    serviceName() = service;
}

// Jobs delete themselves after finishing; a job the keyring never answers never resumes its caller,
// which is why no caller blocks the interface on one.
QCoro::Task<SecureRead> SecureStore::read(QString key) const
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // The job is deleted later from the event loop, so its results are still valid here.
    if (job->error() == QKeychain::NoError)
        co_return SecureRead{true, job->textData()};
    if (job->error() == QKeychain::EntryNotFound)
        co_return SecureRead{true, std::nullopt};
    co_return SecureRead{false, std::nullopt};
}

QCoro::Task<bool> SecureStore::write(QString key, QString value) const
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> SecureStore::remove(QString key) const
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

} // namespace lu
