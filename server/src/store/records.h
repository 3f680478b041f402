#pragma once
// Values that cross the Store interface. Times are UTC instants in milliseconds.

#include "util/clock.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

struct Category {
    std::string code;   // e.g. "TIME_MANAGEMENT"
    std::string family; // e.g. "productivity"
};

struct NewHighlight {
    std::string content;
    UtcMillis createdAt = 0;
    std::optional<std::string> source;
    std::optional<std::string> comment;
    std::vector<std::string> tags;
    std::vector<Category> categories;
    bool processed = false; // true once the categories above were assigned
    UtcMillis receivedAt = 0;
};

struct StoredHighlight {
    std::string id;
    std::string content;
    UtcMillis createdAt = 0;
    std::optional<std::string> source;
    std::optional<std::string> comment;
    std::vector<std::string> categories; // codes, in the order they were assigned
    std::vector<std::string> tags;
    bool processed = false;
};

// A per-user allowance for one UTC day ("yyyy-MM-dd"); max < 0 means unlimited.
struct DailyAllowance {
    std::string day;
    int max = -1;
};

enum class InsertOutcome {
    Created,       // a new highlight was stored and counted against the day's allowance
    AlreadyStored, // an identical capture (content, createdAt, source) existed; nothing changed
    OverLimit,     // the day's allowance is used up; nothing changed
};

struct InsertResult {
    InsertOutcome outcome = InsertOutcome::Created;
    std::optional<StoredHighlight> highlight; // set unless OverLimit
};

struct FamilyTotals {
    std::map<std::string, int> perFamily; // highlights with at least one code of the family
    int total = 0;                        // all highlights
};

struct DailyUsage {
    int highlights = 0;
    int summaries = 0;
};

struct NotificationSettings {
    std::string email;
    std::string frequency; // "DAILY", "WEEKLY" or "MONTHLY"
    UtcMillis startAt = 0;
    bool enabled = false;
};

enum class SupportKind { Feedback, FeatureRequest, BugReport };

} // namespace lumiquill::server
