#pragma once

#include "core/secure_store.h"
#include "platform/memory_secure_store.h"

#include <QObject>

// Secrets in the desktop keyring (Secret Service or KWallet, through QtKeychain). When no keyring can
// be reached, the values are kept in memory for the rest of the process instead, with one warning line
// on the console; they are never written to a plain file.
class KeychainSecureStore : public QObject, public SecureStore {
public:
    explicit KeychainSecureStore(const QString& serviceName, QObject* parent = nullptr);

    void read(const QString& key, ReadDone done) override;
    void write(const QString& key, const QString& value, Done done = {}) override;
    void remove(const QString& key, Done done = {}) override;

    // True once the keyring failed and the values live in memory only.
    bool isMemoryOnly() const { return memoryOnly; }
    bool keepsForThisRunOnly() const override { return memoryOnly; }

private:
    void fallBackToMemory(const QString& reason);

    QString serviceName;
    bool memoryOnly = false;
    MemorySecureStore memory;
};
