#pragma once
// Store on an SQLite database file in WAL mode. Writes take turns on a small pool of connections;
// reads of the request handlers run on a connection of the calling thread's own, beside any writer.
// One store, in one process, has the file at a time (a lock file beside it), so it sees every change
// and can say when a user's highlights last changed.

#include "store/change_counters.h"
#include "store/connection_pool.h"
#include "store/exclusive_file_lock.h"
#include "store/group_commit.h"
#include "store/store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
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
    std::optional<StoredHighlight> updateHighlight(const std::string& userId, const std::string& id,
                                                   const HighlightEdit& edit) override;
    bool deleteHighlight(const std::string& userId, const std::string& id, UtcMillis now) override;
    std::vector<SearchHit> searchHighlights(const std::string& userId, const SearchQuery& query,
                                            const std::optional<SearchPosition>& after, int limit) override;
    FamilyTotals highlightTotals(const std::string& userId) override;
    std::unique_ptr<ImportSession> beginImport(const std::string& userId, const DailyAllowance& allowance,
                                               UtcMillis receivedAt) override;
    std::optional<std::uint64_t> highlightsVersion(const std::string& userId) const override {
        return highlightChanges_.current(userId);
    }
    DailyUsage dailyUsage(const std::string& userId, const std::string& day) override;
    std::optional<NotificationSettings> notificationSettings(const std::string& userId) override;
    NotificationSettings saveNotificationSettings(const std::string& userId,
                                                  const NotificationSettings& settings, bool addressVerified,
                                                  UtcMillis now) override;
    ConfirmationRequestOutcome requestEmailConfirmation(const std::string& userId, const std::string& email,
                                                        UtcMillis now,
                                                        const ConfirmationLimits& limits) override;
    std::optional<EmailConfirmation> emailConfirmation(const std::string& userId,
                                                       const std::string& id) override;
    void addConfirmationToken(const EmailConfirmation& confirmation, const std::string& tokenHash,
                              UtcMillis expiresAt) override;
    ConfirmOutcome confirmEmail(const std::string& tokenHash, UtcMillis now) override;
    void addSupportMessage(const std::string& userId, SupportKind kind, const std::string& fieldsJson,
                           UtcMillis receivedAt) override;
    std::vector<ReviewCandidate> reviewCandidates(const std::string& userId,
                                                  UtcMillis createdBefore) override;
    std::vector<std::string> reviewChoice(const std::string& userId, const std::string& day) override;
    std::vector<std::string> storeReviewChoice(const std::string& userId, const std::string& day,
                                               const std::vector<std::string>& ids) override;
    std::vector<std::string> reviewDone(const std::string& userId, const std::string& day) override;
    bool answerReview(const std::string& userId, const std::string& id, const std::string& day,
                      ReviewAction action) override;
    std::vector<std::pair<std::string, ReviewState>> reviewStates(const std::string& userId) override;
    std::vector<NotificationSchedule> reviewMailSchedules() override;
    bool enqueueReviewMail(const std::string& userId, const std::string& day, UtcMillis now) override;
    void deleteAccount(const std::string& userId, const std::string& today) override;
    SummaryRequestResult requestSummary(const std::string& userId, const SummaryScope& scope,
                                        const DailyAllowance& allowance, UtcMillis now) override;
    std::vector<StoredSummary> summaries(const std::string& userId, const SummaryQuery& query) override;
    std::optional<StoredSummary> findSummary(const std::string& userId, const std::string& id) override;
    std::vector<StoredHighlight> highlightsPage(const std::string& userId,
                                                const std::optional<PageCursor>& after, int limit) override;
    ChangePage highlightChanges(const std::string& userId, const std::optional<ChangePosition>& after,
                                int limit) override;
    std::vector<StoredSummary> summariesPage(const std::string& userId,
                                             const std::optional<PageCursor>& after, int limit) override;
    std::optional<ClaimedJob> claimJob(const std::string& owner, UtcMillis now,
                                       UtcMillis leaseMillis) override;
    bool renewLease(const std::string& jobId, const std::string& owner, UtcMillis until) override;
    bool completeJob(const std::string& jobId, const std::string& owner) override;
    bool completeSummaryJob(const ClaimedJob& job, const std::string& owner,
                            const SummaryContent& content) override;
    bool retryJob(const std::string& jobId, const std::string& owner, const std::string& error,
                  UtcMillis nextAttemptAt) override;
    bool failJob(const ClaimedJob& job, const std::string& owner, const std::string& error,
                 const std::string& failureText) override;
    std::vector<NotificationSchedule> enabledNotificationSchedules() override;
    bool enqueueScheduledMail(const std::string& userId, UtcMillis occurrenceAt, UtcMillis periodStart,
                              UtcMillis periodEnd, UtcMillis now) override;
    std::optional<ScheduledMail> scheduledMail(const std::string& userId, const std::string& id) override;
    bool completeMailJob(const ClaimedJob& job, const std::string& owner, const SummaryScope& scope,
                         const SummaryContent& content, UtcMillis now) override;

    ReadWait readWait() const override { return ReadWait::LocalFile; }

    // The schema version the database is at after opening.
    int schemaVersion();
    // The FTS5 expression a search of the query runs on the index, so the index alone can be measured.
    static std::string searchMatch(const std::string& userId, const SearchQuery& query);

private:
    using Lease = ConnectionPool<sqlite::Connection>::Lease;
    Lease acquire();
    // The calling thread's read-only connection, opened on its first read. Reads never wait for a
    // pooled connection (a group's commit holds one while its sync runs), so a thread that must not
    // block may read.
    sqlite::Connection& reader();

    std::string path_;
    ExclusiveFileLock fileLock_;
    ChangeCounters highlightChanges_;
    ConnectionPool<sqlite::Connection> pool_;
    std::mutex readersMutex_;
    std::unordered_map<std::thread::id, std::unique_ptr<sqlite::Connection>> readers_;
    // Captures from concurrent requests share one synced commit.
    GroupCommit<sqlite::Connection> captures_;
    // Imports take turns here rather than at the database's write lock, whose wait is short.
    std::mutex importTurn_;
};

} // namespace lumiquill::server
