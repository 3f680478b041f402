#pragma once
// Values that cross the Store interface. Times are UTC instants in milliseconds.

#include "util/clock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

struct Category {
    std::string code;   // e.g. "TIME_MANAGEMENT"
    std::string family; // e.g. "productivity"
};

// Where a passage lies in its book, as the reader counts (locations, or pages when that is all
// there is); both ends included.
struct TextSpan {
    std::int64_t first = 0;
    std::int64_t last = 0;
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
    std::optional<std::string> bookTitle; // of an imported highlight, as on StoredHighlight
    std::optional<TextSpan> span;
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
    // Of an imported highlight: the book's title as the file gave it (the source adds the author) and
    // where the passage lies in it.
    std::optional<std::string> bookTitle;
    std::optional<TextSpan> span;
    bool favourite = false; // marked by the reader in the Daily Review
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
    bool emailConfirmed = false; // read only: the address is confirmed (summaries go only to such)
    // The Daily Review's size and whether it is mailed: always set when read; when saved, an unset one
    // stays as it was.
    std::optional<int> reviewSize;
    std::optional<bool> reviewEmail;
};

// A confirmation mail asked for: the link in it confirms `email` for the user.
struct EmailConfirmation {
    std::string id;
    std::string userId;
    std::string email;
    UtcMillis requestedAt = 0;
};

enum class ConfirmationRequestOutcome {
    Queued,         // a confirmation mail was queued
    NotNeeded,      // the address is confirmed, or the settings name another address by now
    RecentlyQueued, // one went to this address a short while ago
    OverLimit,      // the user asked for too many lately
};

struct ConfirmationLimits {
    UtcMillis resendAfter = 3'600'000; // a new mail to the same address, at the earliest
    int maxPerDay = 5;                 // confirmation mails per user in any 24 hours
};

enum class ConfirmOutcome {
    Confirmed,
    Unknown, // no such token, used already, or expired
    Stale,   // the settings name another address by now; nothing confirmed
};

enum class SupportKind { Feedback, FeatureRequest, BugReport };

// A highlight as a summary cites it; kept with the summary so deleting the highlight later does not
// break the summary.
struct SummaryHighlightRef {
    std::string id;
    std::string content;
    bool operator==(const SummaryHighlightRef&) const = default;
};

inline constexpr const char* kManualSummary = "MANUAL";
inline constexpr const char* kScheduledSummary = "SCHEDULED";

// What a summary covers: set when it is requested and never changed.
struct SummaryScope {
    std::string summarizationType;
    std::vector<std::string> categories; // codes; empty or "ALL" means every highlight
    UtcMillis startAt = 0;               // first instant covered
    UtcMillis endAt = 0;                 // last instant covered (inclusive)
    std::string source = kManualSummary; // kManualSummary or kScheduledSummary
};

// What the generator wrote for a summary.
struct SummaryContent {
    std::string title;
    std::string text;                            // Markdown
    std::vector<SummaryHighlightRef> highlights; // in citation order
};

struct StoredSummary {
    std::string id;
    std::string userId;
    SummaryScope scope;
    SummaryContent content;
    bool processed = false; // false until a job has written the content
    UtcMillis createdAt = 0;
};

struct SummaryRequestResult {
    bool overLimit = false;               // the day's allowance is used up; nothing was stored
    std::optional<StoredSummary> summary; // set unless overLimit
};

// Summaries whose covered interval overlaps [from, to), optionally matching a search term.
struct SummaryQuery {
    UtcMillis from = 0;
    std::optional<UtcMillis> to; // nullopt: open-ended
    std::string searchTerm;      // empty: no search
};

inline constexpr const char* kSummaryJob = "summary";
inline constexpr const char* kMailJob = "mail";
inline constexpr const char* kConfirmationJob = "confirmation"; // target: the EmailConfirmation id
inline constexpr const char* kReviewMailJob = "review-mail";    // target: the review's day, yyyy-MM-dd

// A job this instance holds the lease of.
struct ClaimedJob {
    std::string id;
    std::string kind; // kSummaryJob or kMailJob
    std::string userId;
    std::string targetId; // the summary id, or the scheduled mail id
    int attempts = 0;     // including this one
};

// One occurrence of a user's summary e-mail.
struct ScheduledMail {
    std::string id;
    std::string userId;
    UtcMillis occurrenceAt = 0;
    UtcMillis periodStart = 0;
    UtcMillis periodEnd = 0; // exclusive
    bool sent = false;
};

// Where a newest-first walk continues: after the row with this createdAt and id.
struct PageCursor {
    UtcMillis createdAt = 0;
    std::string id;
};

// The fields an edit of a highlight replaces; those not set stay as they are.
struct HighlightEdit {
    std::optional<std::string> content;
    std::optional<std::optional<std::string>> source;
    std::optional<std::optional<std::string>> comment;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::vector<Category>> categories; // assigned again with a new content
};

// Where a walk through search results continues: after the hit with this score, createdAt and id.
struct SearchPosition {
    double score = 0;
    UtcMillis createdAt = 0;
    std::string id;
};

struct SearchHit {
    StoredHighlight highlight;
    double score = 0;
};

// Where a walk through the user's change feed stands: every change up to (seq, id), in that order, was
// seen. `since` is where the user's changes stood when the walk began from nothing: the walk holds no
// highlight deleted at or before it, so those deletions are not its business.
struct ChangePosition {
    std::int64_t seq = 0;
    std::string id;
    std::int64_t since = 0;
};

// A highlight's latest state in the change feed.
struct HighlightChange {
    std::string id;
    std::optional<StoredHighlight> highlight; // none: deleted
};

struct ChangePage {
    // Deletions after the position are no longer remembered (or the position is none of this store's):
    // the walk must begin again from nothing. Nothing else is set then.
    bool expired = false;
    std::vector<HighlightChange> changes;
    ChangePosition next; // after the last change; the position asked for when there is none
    bool more = false;   // more changes follow `next` already
};

struct NotificationSchedule {
    std::string userId;
    NotificationSettings settings;
    // When the schedule was saved as it is: it starts with its first occurrence at or after this, so
    // switching e-mails on after the day's time sends none until the next one.
    UtcMillis from = 0;
};

} // namespace lumiquill::server
