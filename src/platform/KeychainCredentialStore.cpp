#include "KeychainCredentialStore.h"
#include "SessionKeyring.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace Veltora::Platform {

namespace {

// Reports a job's end. The wait is on this object, which the waiting frame owns: a wait on the
// job itself is lost when the job goes before the queued wake-up is delivered (a flush of
// deferred deletes, as the test loop and the scene graph do, runs first).
class JobEnd : public QObject
{
    Q_OBJECT
public:
    std::optional<QKeychain::Error> error;
signals:
    void ended();
};

// Waits for a started job; nullopt when the store does not answer in time, the job then
// deletes itself whenever it ends. An ended job stays for the caller, who deletes it.
QCoro::Task<std::optional<QKeychain::Error>> run(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    JobEnd end;
    QObject::connect(job, &QKeychain::Job::finished, &end, [&end](QKeychain::Job *finished) {
        end.error = finished->error();
        emit end.ended();
    });
    job->start();
    if (!end.error)
        co_await qCoro(&end, &JobEnd::ended, timeout);
    if (!end.error) {
        QObject::disconnect(job, nullptr, &end, nullptr);
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
    co_return end.error;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
}

QCoro::Task<bool> KeychainCredentialStore::Add(QString resource, QString userName, QString password)
{
    if (resource.isEmpty() || userName.isEmpty())
        co_return false;
    auto *job = new QKeychain::WritePasswordJob(resource);
    job->setKey(userName);
    job->setTextData(password);
    const auto error = co_await run(job, m_timeout);
    if (error)
        job->deleteLater();
    if (error && *error == QKeychain::NoError)
        co_return true;
    // A keyring without a default collection (gnome-keyring unlocked with an empty password), or
    // with a locked one, takes no new item there: the session collection, always open, does.
    co_return co_await SessionKeyring::store(resource, userName, password, m_timeout);
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::Retrieve(QString resource, QString userName)
{
    if (resource.isEmpty() || userName.isEmpty())
        co_return std::nullopt;
    auto *job = new QKeychain::ReadPasswordJob(resource);
    job->setKey(userName);
    const auto error = co_await run(job, m_timeout);
    if (!error)
        co_return std::nullopt;
    const QString text = job->textData();
    job->deleteLater();
    if (*error != QKeychain::NoError)
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<bool> KeychainCredentialStore::Remove(QString resource, QString userName)
{
    if (resource.isEmpty() || userName.isEmpty())
        co_return false;
    auto *job = new QKeychain::DeletePasswordJob(resource);
    job->setKey(userName);
    const auto error = co_await run(job, m_timeout);
    if (error)
        job->deleteLater();
    // An entry that is not there any more counts as removed.
    co_return error && (*error == QKeychain::NoError || *error == QKeychain::EntryNotFound);
}

} // namespace Veltora::Platform

#include "KeychainCredentialStore.moc"
