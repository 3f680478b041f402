#pragma once

#include "core/secure_store.h"

#include <QHash>
#include <QObject>

// Keeps the values in this process only; they are gone when it ends.
class MemorySecureStore : public QObject, public SecureStore {
public:
    using QObject::QObject;

    void read(const QString& key, ReadDone done) override;
    void write(const QString& key, const QString& value, Done done = {}) override;
    void remove(const QString& key, Done done = {}) override;

private:
    QHash<QString, QString> values;
};
