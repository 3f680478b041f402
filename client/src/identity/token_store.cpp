/*
 * Implements the in-memory store over a hash, where a write replaces any earlier value and
 * removing an absent key does nothing.
 */
#include "identity/token_store.h"

namespace identity {

std::optional<QString> InMemoryTokenStore::read(const QString& key) {
    const auto it = m_values.constFind(key);
    // Keeps an absent key distinct from a stored empty string.
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void InMemoryTokenStore::write(const QString& key, const QString& value) {
    m_values.insert(key, value);
}

void InMemoryTokenStore::remove(const QString& key) {
    m_values.remove(key);
}

QString clientTokenStoreKey(const QString& publishableKey) {
    return QStringLiteral("identity/client_token/") + publishableKey;
}

} // namespace identity
