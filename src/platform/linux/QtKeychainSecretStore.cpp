#include "platform/linux/QtKeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QObject>

namespace {
template <typename JobType>
JobType* makeJob(const QString& service, const QString& account)
{
    auto* job = new JobType(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}
} // namespace

void QtKeychainSecretStore::read(const QString& service, const QString& account, ReadCompletion completion)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    QObject::connect(job, &QKeychain::Job::finished, job, [completion](QKeychain::Job* finished) {
        auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(finished);
        switch (readJob->error()) {
        case QKeychain::NoError:
            completion(ReadStatus::found, readJob->binaryData());
            break;
        case QKeychain::EntryNotFound:
            completion(ReadStatus::notFound, QByteArray());
            break;
        default:
            completion(ReadStatus::failed, QByteArray());
            break;
        }
    });
    job->start();
}

void QtKeychainSecretStore::write(const QString& service, const QString& account, const QByteArray& data,
                                  WriteCompletion completion)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(service, account);
    // Stored as text, not QtKeychain's base64 "binary" form, so the user's
    // keyring tools show the key they entered.
    job->setTextData(QString::fromUtf8(data));
    QObject::connect(job, &QKeychain::Job::finished, job, [completion](QKeychain::Job* finished) {
        completion(finished->error() == QKeychain::NoError);
    });
    job->start();
}

void QtKeychainSecretStore::remove(const QString& service, const QString& account, RemoveCompletion completion)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    QObject::connect(job, &QKeychain::Job::finished, job, [completion](QKeychain::Job* finished) {
        const QKeychain::Error error = finished->error();
        completion(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
    });
    job->start();
}
