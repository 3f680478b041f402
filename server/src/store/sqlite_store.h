#pragma once
// Store on an SQLite database file in WAL mode, with a small pool of connections so that reads of
// different requests run side by side while writes take turns.

#include "store/connection_pool.h"
#include "store/store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace lumiquill::server {

namespace sqlite {
class Connection;
}

class SqliteStore final : public Store {
public:
    // Opens or creates the database and brings its schema up to date. Throws StoreError.
    explicit SqliteStore(const std::string& path, int connections = 4);
    ~SqliteStore() override;

    InsertResult insertHighlight(const std::string& userId, const NewHighlight& highlight,
                                 const DailyAllowance& allowance) override;
    std::vector<StoredHighlight> highlightsCreatedIn(const std::string& userId, TimeRange range) override;
    std::optional<StoredHighlight> findHighlight(const std::string& userId, const std::string& id) override;
    bool deleteHighlight(const std::string& userId, const std::string& id) override;
    FamilyTotals highlightTotals(const std::string& userId) override;
    DailyUsage dailyUsage(const std::string& userId, const std::string& day) override;
    std::optional<NotificationSettings> notificationSettings(const std::string& userId) override;
    void saveNotificationSettings(const std::string& userId, const NotificationSettings& settings) override;
    void addSupportMessage(const std::string& userId, SupportKind kind, const std::string& fieldsJson,
                           UtcMillis receivedAt) override;
    void deleteAccount(const std::string& userId) override;

    // The schema version the database is at after opening.
    int schemaVersion();

private:
    using Lease = ConnectionPool<sqlite::Connection>::Lease;
    Lease acquire();

    ConnectionPool<sqlite::Connection> pool_;
};

} // namespace lumiquill::server
