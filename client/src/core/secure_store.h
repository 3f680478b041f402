#pragma once

#include <QString>
#include <functional>
#include <optional>

// Secrets kept for the user (the identity client's session tokens), by key. The operations complete
// through their callbacks, later on the event loop.
class SecureStore {
public:
    using ReadDone = std::function<void(std::optional<QString> value)>;
    using Done = std::function<void(bool ok)>;

    virtual ~SecureStore() = default;
    // The stored value, or nothing when the key holds none.
    virtual void read(const QString& key, ReadDone done) = 0;
    virtual void write(const QString& key, const QString& value, Done done = {}) = 0;
    // Removing a key that holds nothing succeeds.
    virtual void remove(const QString& key, Done done = {}) = 0;
    // True once the values live in this process only, because the keyring could not be used (none
    // reachable, or its prompt refused): they are gone when the program ends.
    virtual bool keepsForThisRunOnly() const { return false; }
};
