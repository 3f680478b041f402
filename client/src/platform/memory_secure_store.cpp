/*
 * Holds values in a hash and answers every call through a queued callback. The hash is read or
 * changed at once; only the answer waits for the event loop. If the store is destroyed first, the
 * callback does not run.
 */
#include "platform/memory_secure_store.h"

#include <QMetaObject>

void MemorySecureStore::read(const QString& key, ReadDone done) {
    // Copied now, so a write made before the callback runs does not alter this answer.
    std::optional<QString> value;
    if (const auto it = values.constFind(key); it != values.cend())
        value = *it;
    // Completes later, like the keyring does, so callers cannot come to rely on a synchronous answer.
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), value] {
            if (done)
                done(value);
        },
        Qt::QueuedConnection);
}

void MemorySecureStore::write(const QString& key, const QString& value, Done done) {
    values.insert(key, value);
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done)] {
            if (done)
                done(true);
        },
        Qt::QueuedConnection);
}

void MemorySecureStore::remove(const QString& key, Done done) {
    values.remove(key);
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done)] {
            if (done)
                done(true);
        },
        Qt::QueuedConnection);
}
