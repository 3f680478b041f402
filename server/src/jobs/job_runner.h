#pragma once
// Runs queued jobs under this instance's lease: summary jobs write a requested summary; mail jobs
// write the summary of a schedule's period and mail it to a confirmed address; confirmation jobs mail
// a link that confirms a notification address; review mail jobs mail the day's review. A failing job is
// retried with back-off and given up after kMaxJobAttempts; failures are logged with the job's id, never with
// message content.

#include "mail/mailer.h"
#include "store/store.h"
#include "summarizer/summary_types.h"

#include <ostream>

namespace lumiquill::server {

// What a summary shows when its job was given up, so the user gets an answer and can ask again.
inline constexpr const char* kSummaryFailedText =
    "This summary could not be written. Please request it again later.";

struct JobRunnerSettings {
    std::string owner;               // this instance's lease owner id
    UtcMillis leaseMillis = 300'000; // longer than any one job takes
    std::string publicUrl;           // where confirmation links point, without a trailing slash
};

// How long the link of a confirmation mail works.
inline constexpr UtcMillis kConfirmationLinkMillis = 86'400'000;

class JobRunner {
public:
    JobRunner(Store& store, const Clock& clock, const SummaryGenerator& generator, Mailer& mailer,
              JobRunnerSettings settings, std::ostream& log);

    // Claims one due job and runs it; false when none was due.
    bool runNext();

private:
    void run(const ClaimedJob& job);
    void runSummaryJob(const ClaimedJob& job);
    void runMailJob(const ClaimedJob& job);
    void runConfirmationJob(const ClaimedJob& job);
    void runReviewMailJob(const ClaimedJob& job);
    void handleFailure(const ClaimedJob& job, const std::string& error);
    void noteLeaseLost(const ClaimedJob& job);

    Store& store_;
    const Clock& clock_;
    const SummaryGenerator& generator_;
    Mailer& mailer_;
    JobRunnerSettings settings_;
    std::ostream& log_;
};

} // namespace lumiquill::server
