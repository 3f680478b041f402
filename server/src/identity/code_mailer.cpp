/*
 * Delivers verification codes to an outbox folder, through a mail transport, or through a queue in
 * front of another mailer. In the queue, sendCode only appends, and one worker thread takes mails
 * in order and sends them. One mutex guards the queue, the counters and the stop flag, and one
 * condition variable wakes both the worker and flush().
 */
#include "identity/code_mailer.h"

#include "mail/outbox_mailer.h"

#include <iostream>

namespace lumiquill::server::identity {

void OutboxCodeMailer::sendCode(const std::string& toAddress, const std::string& code) {
    OutboxMailer(folder_, "Lumiquill <no-reply@localhost>")
        .send({toAddress, "Your verification code", "Your verification code is " + code + "\n", ""});
}

void TransportCodeMailer::sendCode(const std::string& toAddress, const std::string& code) {
    mailer_->send({toAddress, "Your verification code", "Your verification code is " + code + "\n", ""});
}

QueuedCodeMailer::QueuedCodeMailer(std::shared_ptr<CodeMailer> inner, std::size_t capacity)
    : inner_(std::move(inner))
    , capacity_(capacity)
    , thread_([this] { run(); }) {}

QueuedCodeMailer::~QueuedCodeMailer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (!waiting_.empty()) {
            std::cerr << "lumiquill-server: " << waiting_.size()
                      << " verification code mail(s) not sent: the server stopped\n";
        }
        // Dropped mails count as settled, so the total still adds up for a waiting flush().
        settled_ += waiting_.size();
        waiting_.clear();
    }
    changed_.notify_all();
    // Waits for a mail the worker is already sending, so a slow inner mailer delays destruction.
    thread_.join();
}

void QueuedCodeMailer::sendCode(const std::string& toAddress, const std::string& code) {
    {
        std::lock_guard lock(mutex_);
        // The mail being sent has left the queue already: with capacity 2, a third unsent mail may
        // be in the worker's hands.
        if (waiting_.size() >= capacity_) {
            throw Full();
        }
        waiting_.push_back({toAddress, code});
        ++queued_;
    }
    // The worker and flush() wait on the same condition, so notify_one could wake the wrong one.
    changed_.notify_all();
}

void QueuedCodeMailer::flush() {
    std::unique_lock lock(mutex_);
    // Mails are settled in queue order, so a count is enough. With 5 queued and 3 settled it waits
    // for 5, and mails queued later do not prolong the wait.
    const std::size_t target = queued_;
    changed_.wait(lock, [&] { return settled_ >= target || stopping_; });
}

void QueuedCodeMailer::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (stopping_) {
            return;
        }
        const Mail mail = std::move(waiting_.front());
        waiting_.pop_front();
        // Sending happens without the lock, so sendCode callers never wait for the inner mailer.
        lock.unlock();
        // An exception leaving the thread function would end the process. A failed mail is not
        // retried and still counts as settled below.
        try {
            inner_->sendCode(mail.to, mail.code);
        } catch (const std::exception& error) {
            std::cerr << "lumiquill-server: a verification code could not be mailed: " << error.what()
                      << '\n';
        }
        lock.lock();
        ++settled_;
        changed_.notify_all();
    }
}

} // namespace lumiquill::server::identity
