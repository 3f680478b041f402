/*
 * Runs one thread that alternates between queueing due mails, running jobs and sleeping until the
 * next tick or a wake-up. The flags woken_ and stopping_ are shared with the calling threads under
 * mutex_, and changed_ signals that one was set. Store, clock, runner and log are held by
 * reference, so they must outlive the worker.
 */
#include "jobs/job_worker.h"

#include "jobs/mail_scheduler.h"

namespace lumiquill::server {

JobWorker::JobWorker(Store& store, const Clock& clock, JobRunner& runner, std::chrono::milliseconds tick,
                     std::ostream& log)
    : store_(store)
    , clock_(clock)
    , runner_(runner)
    , tick_(tick)
    , log_(log)
    , thread_([this] { loop(); }) {}

JobWorker::~JobWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void JobWorker::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

void JobWorker::loop() {
    auto nextTick = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextTick) {
            // Counted from now, not from the missed tick: with a 60 s tick, a round of 150 s is
            // followed by one scheduling pass, not two.
            nextTick = now + tick_;
            try {
                scheduleDueMails(store_, clock_.now());
                scheduleDueReviewMails(store_, clock_.now());
            } catch (const std::exception& error) {
                log_ << "lumiquill-server: cannot schedule summary e-mails: " << error.what() << std::endl;
            }
        }
        round();
        if (!waitUntil(nextTick)) {
            return;
        }
    }
}

void JobWorker::round() {
    try {
        while (!stopping() && runner_.runNext()) {
        }
    } catch (const std::exception& error) { // the store is unreachable; the next tick tries again
        log_ << "lumiquill-server: cannot claim jobs: " << error.what() << std::endl;
    }
}

bool JobWorker::waitUntil(std::chrono::steady_clock::time_point tick) {
    std::unique_lock lock(mutex_);
    // A wake() during a round leaves woken_ set, so this returns at once and the request is not
    // slept through; several such calls merge into one round.
    changed_.wait_until(lock, tick, [this] { return woken_ || stopping_; });
    woken_ = false;
    return !stopping_;
}

bool JobWorker::stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

} // namespace lumiquill::server
