#include "secure_store.h"

#include "log.h"
#include "core/signal_wait.h"

#include <qt6keychain/keychain.h>

namespace lu {

namespace {

QString &serviceName()
{
    static QString name = QStringLiteral("Lumora");
    return name;
}

// Long enough to type the keyring's password into its prompt, short enough that a spinner does not look hung.
std::chrono::milliseconds &changeTimeoutValue()
{
    static std::chrono::milliseconds timeout{20000};
    return timeout;
}

// The caller owns the job until it has read the answer. A job that deletes itself as it finishes races the
// queued wake-up of its waiter: whoever flushes deferred deletes in between (QTest::qWait, Qt Quick's windows)
// deletes the job first, the wake-up goes with it, and the caller never resumes. A job the keyring has not
// answered when its caller goes away is handed back to delete itself, since the keyring still holds it.
class JobOwner
{
public:
    explicit JobOwner(QKeychain::Job *job) : m_job(job) { m_job->setAutoDelete(false); }
    ~JobOwner()
    {
        if (m_finished)
            m_job->deleteLater();
        else
            m_job->setAutoDelete(true);
    }
    JobOwner(const JobOwner &) = delete;
    JobOwner &operator=(const JobOwner &) = delete;

    // False when the keyring gave no answer within the timeout (negative: wait for ever).
    QCoro::Task<bool> run(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
    {
        m_job->setInsecureFallback(false);
        m_job->start();
        const bool done = co_await signalled(m_job, &QKeychain::Job::finished, timeout);
        m_finished = done;
        if (!m_finished)
            qCWarning(lcStore) << "the keyring did not answer within" << timeout.count() << "ms";
        co_return m_finished;
    }

private:
    QKeychain::Job *m_job;
    bool m_finished = false;
};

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

std::chrono::milliseconds SecureStore::changeTimeout()
{
    return changeTimeoutValue();
}

void SecureStore::setChangeTimeout(std::chrono::milliseconds timeout)
{
    changeTimeoutValue() = timeout;
}

// A read the keyring never answers never resumes its caller.
QCoro::Task<SecureRead> SecureStore::read(QString key) const
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    JobOwner owner(job);
    co_await owner.run();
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
    JobOwner owner(job);
    const bool answered = co_await owner.run(changeTimeoutValue());
    co_return answered && job->error() == QKeychain::NoError;
}

QCoro::Task<bool> SecureStore::remove(QString key) const
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    JobOwner owner(job);
    const bool answered = co_await owner.run(changeTimeoutValue());
    co_return answered && (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
}

} // namespace lu
