/*
 * Stores, reads and deletes passwords in the system keychain, each through one asynchronous job.
 * The calls turn away an empty resource or user name, then await their job through one shared
 * helper that limits the wait and yields the job's error. A time-out and a store failure look the
 * same to the caller: false, or no value.
 */
#include "KeychainCredentialStore.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace Veltora::Platform {

namespace {

// Waits for a started job. nullopt when the store does not answer in time; the
// job then deletes itself whenever it ends.
QCoro::Task<std::optional<QKeychain::Error>> run(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    // The job frees itself once it ends, so nothing here deletes it, and a pointer used after the
    // wait has to be a QPointer.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!finished || !guard)
        co_return std::nullopt;
    co_return guard->error();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
}

// False means not confirmed: a time-out does not stop the job, which may still write the password
// later.
QCoro::Task<bool> KeychainCredentialStore::Add(QString resource, QString userName, QString password)
{
    if (resource.isEmpty() || userName.isEmpty())
        co_return false;
    auto *job = new QKeychain::WritePasswordJob(resource);
    job->setKey(userName);
    job->setTextData(password);
    const auto error = co_await run(job, m_timeout);
    co_return error && *error == QKeychain::NoError;
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::Retrieve(QString resource, QString userName)
{
    if (resource.isEmpty() || userName.isEmpty())
        co_return std::nullopt;
    auto *job = new QKeychain::ReadPasswordJob(resource);
    job->setKey(userName);
    // run hands back only the error, so the text is read from the job itself; guard turns null if
    // the job has been deleted by then.
    QPointer<QKeychain::ReadPasswordJob> guard(job);
    const auto error = co_await run(job, m_timeout);
    if (!error || *error != QKeychain::NoError || !guard)
        co_return std::nullopt;
    co_return guard->textData();
}

QCoro::Task<bool> KeychainCredentialStore::Remove(QString resource, QString userName)
{
    if (resource.isEmpty() || userName.isEmpty())
        co_return false;
    auto *job = new QKeychain::DeletePasswordJob(resource);
    job->setKey(userName);
    const auto error = co_await run(job, m_timeout);
    // An entry that is not there any more counts as removed.
    co_return error && (*error == QKeychain::NoError || *error == QKeychain::EntryNotFound);
}

} // namespace Veltora::Platform
