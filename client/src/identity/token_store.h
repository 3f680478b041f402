#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace identity {

// Where the client token (the long-lived credential naming this device's client) is kept between runs.
// The program backs this with the system keychain; tests use InMemoryTokenStore.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// Keeps values for the life of the object only: a fallback when no keychain is available, and the test
// double (share one instance between two clients to simulate a restart).
class InMemoryTokenStore : public TokenStore {
public:
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

private:
    QHash<QString, QString> m_values;
};

// The store key of the client token belonging to one publishable key, so that switching between
// instances (test and live, or two servers) never sends one instance's token to another.
QString clientTokenStoreKey(const QString& publishableKey);

} // namespace identity
