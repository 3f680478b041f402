#pragma once
// The background thread of one server instance: on every tick it queues the due summary e-mails and
// then runs jobs until none is due; wake() starts a round at once (a summary was just requested).

#include "jobs/job_runner.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumiquill::server {

class JobWorker {
public:
    JobWorker(Store& store, const Clock& clock, JobRunner& runner, std::chrono::milliseconds tick,
              std::ostream& log);
    // Stops after the job in hand.
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    void wake();

private:
    void loop();
    void round();
    // Waits until the next tick or a wake-up; false when stopping.
    bool waitUntil(std::chrono::steady_clock::time_point tick);
    bool stopping();

    Store& store_;
    const Clock& clock_;
    JobRunner& runner_;
    std::chrono::milliseconds tick_;
    std::ostream& log_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: starts once everything above is ready
};

} // namespace lumiquill::server
