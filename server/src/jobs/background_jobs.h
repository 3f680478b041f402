#pragma once
// The background work of one server instance, built from its settings: the summary generator, the mail
// transport, and the worker thread that runs jobs under a lease owned by a random id of this instance.

#include "jobs/job_worker.h"
#include "mail/mailer_setup.h"

#include <chrono>
#include <memory>
#include <string>

namespace lumiquill::server {

struct BackgroundJobSettings {
    std::string summarizerUrl; // empty: the built-in extractive summaries
    std::string summarizerModel;
    MailSettings mail;
    MailEnvironment mailEnvironment; // where the mail transport finds its credentials
    std::string publicUrl;           // where links in mails point
    std::chrono::seconds jobLease{300};
    std::chrono::seconds schedulerTick{60};
};

class BackgroundJobs {
public:
    // Starts the worker thread. Throws MailError for unusable mail settings.
    BackgroundJobs(const BackgroundJobSettings& settings, Store& store, const Clock& clock);
    ~BackgroundJobs(); // stops the worker after the job in hand

    // A job was queued: run it now rather than at the next tick.
    void wake() { worker_->wake(); }

private:
    std::unique_ptr<SummaryGenerator> generator_;
    std::unique_ptr<Mailer> mailer_;
    std::unique_ptr<JobRunner> runner_;
    std::unique_ptr<JobWorker> worker_;
};

} // namespace lumiquill::server
