/*
 * Keeps the records of store/records.h in PostgreSQL tables and hands them back as plain values. A
 * method borrows one connection through acquire(), runs its statements there and converts the rows
 * before returning, as the summary methods do; statements that must succeed together share a
 * transaction on that connection. The object holds nothing but the pool, so whatever one call
 * leaves for the next is in the database. Generated work goes through a job queue: a request
 * stores a record and a job pointing at it, and a worker claims the job and reports its end under
 * the same owner name.
 */
#pragma once
// Store on a PostgreSQL database, through a small pool of connections so that requests of
// different threads run side by side.

#include "store/connection_pool.h"
#include "store/store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace lumiquill::server {

namespace pg {
// Declared but not defined here, so code including this header does not need pg_connection.h; a
// source file that uses a leased connection includes it itself.
class Connection;
}

class PostgresStore final : public Store {
public:
    // Connects (libpq connection string or postgresql:// URL) and brings the schema up to date.
    // Throws StoreError; its message never contains the password.
    explicit PostgresStore(const std::string& url, int connections = 4);
    // Defined out of line, where Connection can be a complete type; left implicit, it would have
    // the pool's destructor compiled wherever a store is destroyed.
    ~PostgresStore() override;

    InsertResult insertHighlight(const std::string& userId, const NewHighlight& highlight,
                                 const DailyAllowance& allowance) override;
    std::vector<StoredHighlight> highlightsCreatedIn(const std::string& userId, TimeRange range) override;
    std::optional<StoredHighlight> findHighlight(const std::string& userId, const std::string& id) override;
    // In the edit, source and comment are optionals of optionals: an unset outer one keeps the old
    // value, while a set outer one with an empty inner one clears it.
    std::optional<StoredHighlight> updateHighlight(const std::string& userId, const std::string& id,
                                                   const HighlightEdit& edit) override;
    bool deleteHighlight(const std::string& userId, const std::string& id, UtcMillis now) override;
    std::vector<SearchHit> searchHighlights(const std::string& userId, const SearchQuery& query,
                                            const std::optional<SearchPosition>& after, int limit) override;
    // The family counts can add up to more than the total: one highlight with codes of two
    // families counts once in each, but once in total.
    FamilyTotals highlightTotals(const std::string& userId) override;
    std::unique_ptr<ImportSession> beginImport(const std::string& userId, const DailyAllowance& allowance,
                                               UtcMillis receivedAt) override;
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
    // Returns at once with a summary whose content is empty and whose processed flag is false; the
    // job queued with it stands for the writing still to be done. A max of 0 refuses the first
    // request already, a negative one refuses none.
    SummaryRequestResult requestSummary(const std::string& userId, const SummaryScope& scope,
                                        const DailyAllowance& allowance, UtcMillis now) override;
    // A term without a single letter, digit or non-ASCII character gives an empty list, whereas an
    // empty term applies no search at all.
    std::vector<StoredSummary> summaries(const std::string& userId, const SummaryQuery& query) override;
    std::optional<StoredSummary> findSummary(const std::string& userId, const std::string& id) override;
    std::vector<StoredHighlight> highlightsPage(const std::string& userId,
                                                const std::optional<PageCursor>& after, int limit) override;
    ChangePage highlightChanges(const std::string& userId, const std::optional<ChangePosition>& after,
                                int limit) override;
    // To go on, pass the createdAt and id of the last summary received; nullopt starts at the
    // newest. An empty page means that nothing older is left.
    std::vector<StoredSummary> summariesPage(const std::string& userId,
                                             const std::optional<PageCursor>& after, int limit) override;
    std::optional<ClaimedJob> claimJob(const std::string& owner, UtcMillis now,
                                       UtcMillis leaseMillis) override;
    bool renewLease(const std::string& jobId, const std::string& owner, UtcMillis until) override;
    bool completeJob(const std::string& jobId, const std::string& owner) override;
    // Takes the whole job rather than its id, since targetId names the summary that the content
    // belongs to.
    bool completeSummaryJob(const ClaimedJob& job, const std::string& owner,
                            const SummaryContent& content) override;
    bool retryJob(const std::string& jobId, const std::string& owner, const std::string& error,
                  UtcMillis nextAttemptAt) override;
    bool failJob(const ClaimedJob& job, const std::string& owner, const std::string& error,
                 const std::string& failureText) override;
    std::vector<NotificationSchedule> enabledNotificationSchedules() override;
    // ScheduledMail counts periodEnd as exclusive, but SummaryScope::endAt is the last instant
    // covered, so a scope for the same period ends one millisecond earlier.
    bool enqueueScheduledMail(const std::string& userId, UtcMillis occurrenceAt, UtcMillis periodStart,
                              UtcMillis periodEnd, UtcMillis now) override;
    std::optional<ScheduledMail> scheduledMail(const std::string& userId, const std::string& id) override;
    bool completeMailJob(const ClaimedJob& job, const std::string& owner, const SummaryScope& scope,
                         const SummaryContent& content, UtcMillis now) override;

    // The schema version the database is at after connecting.
    int schemaVersion();

private:
    using Lease = ConnectionPool<pg::Connection>::Lease;
    // Callers keep the lease in a local variable for as long as they use the connection, and
    // declare it before a Transaction so that the transaction ends first. A second lease taken
    // meanwhile is another connection and does not take part in that transaction.
    Lease acquire();

    // Shared by the threads that call the store; a connection is used through a lease, not kept in
    // a member.
    ConnectionPool<pg::Connection> pool_;
};

} // namespace lumiquill::server
