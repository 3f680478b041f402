#pragma once
// Delivery of e-mailed verification codes.

#include "mail/mailer.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace lumiquill::server::identity {

class CodeMailer {
public:
    virtual ~CodeMailer() = default;
    // Throws std::runtime_error (MailError for the outbox) when the message cannot be handed over.
    virtual void sendCode(const std::string& toAddress, const std::string& code) = 0;
};

// Writes each message as an .eml file into a folder, for development and tests (the mail module's outbox,
// so names sort in sending order and files appear complete).
class OutboxCodeMailer : public CodeMailer {
public:
    explicit OutboxCodeMailer(std::filesystem::path folder)
        : folder_(std::move(folder)) {}
    void sendCode(const std::string& toAddress, const std::string& code) override;

private:
    std::filesystem::path folder_;
};

// Sends codes through the server's mail transport (SMTP when configured).
class TransportCodeMailer : public CodeMailer {
public:
    explicit TransportCodeMailer(std::shared_ptr<Mailer> mailer)
        : mailer_(std::move(mailer)) {}
    void sendCode(const std::string& toAddress, const std::string& code) override;

private:
    std::shared_ptr<Mailer> mailer_;
};

// Hands codes to another mailer on a thread of its own, so that a slow or silent mail server delays
// only the mails: the request that asked for a code answers at once, and nothing else waits for the
// mail server. At most `capacity` mails wait; a mail that cannot be handed over is reported on stderr
// and dropped (the user asks for a new code). Stopping sends the mail in hand and drops the rest.
class QueuedCodeMailer : public CodeMailer {
public:
    // Thrown by sendCode when `capacity` mails are waiting already.
    struct Full : std::runtime_error {
        Full()
            : std::runtime_error("too many verification codes are waiting to be sent") {}
    };

    explicit QueuedCodeMailer(std::shared_ptr<CodeMailer> inner, std::size_t capacity = 1'000);
    ~QueuedCodeMailer() override;
    QueuedCodeMailer(const QueuedCodeMailer&) = delete;
    QueuedCodeMailer& operator=(const QueuedCodeMailer&) = delete;

    // Queues the mail; throws Full.
    void sendCode(const std::string& toAddress, const std::string& code) override;
    // Returns once every mail queued before the call was handed over or given up.
    void flush();

private:
    struct Mail {
        std::string to;
        std::string code;
    };
    void run();

    std::shared_ptr<CodeMailer> inner_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Mail> waiting_;
    std::size_t queued_ = 0;  // mails queued ever
    std::size_t settled_ = 0; // of them, handed over or given up
    bool stopping_ = false;
    std::thread thread_; // last: starts once the rest is ready
};

} // namespace lumiquill::server::identity
