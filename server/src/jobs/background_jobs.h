#pragma once
// The background work of one server instance, built from the server's settings: the summary
// generator, the mail transport, and the worker thread that runs jobs under a lease owned by a random
// id of this instance.

#include "app/config.h"
#include "jobs/job_worker.h"

#include <memory>

namespace lumiquill::server {

class BackgroundJobs {
public:
    // Starts the worker thread. Throws MailError for unusable mail settings.
    // `publicUrl` is where links in mails point.
    BackgroundJobs(const ServerConfig& config, Store& store, const Clock& clock, const std::string& publicUrl);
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
