/*
 * Runs each read, write and removal as an asynchronous keyring job and reports through the
 * caller's callback. The first job that fails for want of a working keyring switches the store to
 * memory for good: that operation is repeated on the memory store, and later calls go there
 * directly.
 */
#include "platform/keychain_secure_store.h"

#include <QDebug>
#include <qt6keychain/keychain.h>

KeychainSecureStore::KeychainSecureStore(const QString& serviceName_, QObject* parent)
    : QObject(parent)
    , serviceName(serviceName_) {}

void KeychainSecureStore::fallBackToMemory(const QString& reason) {
    // Several jobs can be under way when the keyring fails; only the first of them warns.
    if (memoryOnly)
        return;
    memoryOnly = true;
    // The reason comes from the keyring backend and never holds the secret.
    qWarning().noquote() << "Secure store: no keyring available (" + reason +
                                "); the session is kept in memory only";
}

void KeychainSecureStore::read(const QString& key, ReadDone done) {
    if (memoryOnly)
        return memory.read(key, std::move(done));
    auto* job = new QKeychain::ReadPasswordJob(serviceName, this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, job, key, done = std::move(done)]() mutable {
        switch (job->error()) {
        case QKeychain::NoError:
            if (done)
                done(job->textData());
            break;
        // A missing entry is a valid answer from a working keyring, so it must not trigger the
        // fallback.
        case QKeychain::EntryNotFound:
            if (done)
                done(std::nullopt);
            break;
        default:
            fallBackToMemory(job->errorString());
            memory.read(key, std::move(done));
        }
    });
    job->start();
}

void KeychainSecureStore::write(const QString& key, const QString& value, Done done) {
    if (memoryOnly)
        return memory.write(key, value, std::move(done));
    auto* job = new QKeychain::WritePasswordJob(serviceName, this);
    job->setKey(key);
    job->setTextData(value);
    // The value is captured along with the key so that a failed write can be repeated in memory.
    connect(job, &QKeychain::Job::finished, this, [this, job, key, value, done = std::move(done)]() mutable {
        if (job->error() == QKeychain::NoError) {
            if (done)
                done(true);
            return;
        }
        // The caller still hears of success, now from the memory store.
        fallBackToMemory(job->errorString());
        memory.write(key, value, std::move(done));
    });
    job->start();
}

void KeychainSecureStore::remove(const QString& key, Done done) {
    if (memoryOnly)
        return memory.remove(key, std::move(done));
    auto* job = new QKeychain::DeletePasswordJob(serviceName, this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, job, key, done = std::move(done)]() mutable {
        const QKeychain::Error error = job->error();
        // Removing an entry that does not exist counts as done, since the key is absent either
        // way.
        if (error == QKeychain::NoError || error == QKeychain::EntryNotFound) {
            if (done)
                done(true);
            return;
        }
        fallBackToMemory(job->errorString());
        memory.remove(key, std::move(done));
    });
    job->start();
}
