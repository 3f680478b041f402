#pragma once
// Persistent data of the API. Every operation is scoped by the user id: no call reads, changes or
// counts another user's records. Implementations are safe to call from many threads at once.

#include "store/records.h"
#include "util/date_time.h"

#include <stdexcept>

namespace lumiquill::server {

// A storage failure (I/O, corruption, exhausted retries). Handlers let it reach the error wrapper,
// which answers 500 without revealing the details.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Store {
public:
    virtual ~Store() = default;

    // Stores a highlight unless the user already has one with the same content, createdAt and source
    // (a retried capture), and counts it in the allowance's day. Atomic: concurrent identical inserts
    // store one highlight, and concurrent inserts never exceed the allowance.
    virtual InsertResult insertHighlight(const std::string& userId, const NewHighlight& highlight,
                                         const DailyAllowance& allowance) = 0;
    // Highlights whose createdAt lies in the range, newest first.
    virtual std::vector<StoredHighlight> highlightsCreatedIn(const std::string& userId, TimeRange range) = 0;
    virtual std::optional<StoredHighlight> findHighlight(const std::string& userId,
                                                         const std::string& id) = 0;
    // False when the user has no highlight with that id.
    virtual bool deleteHighlight(const std::string& userId, const std::string& id) = 0;
    virtual FamilyTotals highlightTotals(const std::string& userId) = 0;

    virtual DailyUsage dailyUsage(const std::string& userId, const std::string& day) = 0;

    virtual std::optional<NotificationSettings> notificationSettings(const std::string& userId) = 0;
    virtual void saveNotificationSettings(const std::string& userId,
                                          const NotificationSettings& settings) = 0;

    // `fieldsJson` is the validated message as a JSON object text.
    virtual void addSupportMessage(const std::string& userId, SupportKind kind, const std::string& fieldsJson,
                                   UtcMillis receivedAt) = 0;

    // Removes every record of the user.
    virtual void deleteAccount(const std::string& userId) = 0;
};

} // namespace lumiquill::server
