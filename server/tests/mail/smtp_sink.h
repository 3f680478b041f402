#pragma once
// A plain-SMTP server on a free loopback port, for tests of code that sends mail. It speaks EHLO/HELO,
// optional AUTH PLAIN, MAIL, RCPT, DATA (with dot-unstuffing), RSET, NOOP and QUIT, one connection at a
// time, and records every message it accepts.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumiquill::server::testing {

struct SinkMessage {
    std::string mailFrom;            // the envelope sender, without angle brackets
    std::vector<std::string> rcptTo; // the envelope recipients
    std::string data;                // as sent after DATA, unstuffed, lines ending in CRLF
};

class SmtpSink {
public:
    SmtpSink(); // listening once constructed
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port() const { return port_; }
    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }

    // The next `count` messages are answered "451" after their data, as a busy relay would.
    void failNextMessages(int count);
    // While held, a new connection is accepted and left without a greeting (a silent mail server) until
    // the hold ends; then it is served as usual.
    void holdConnections(bool hold) { holding_ = hold; }
    // Offers AUTH PLAIN and refuses MAIL until a client logged in with exactly these.
    void requireLogin(const std::string& username, const std::string& password);

    // True once at least `count` messages were accepted.
    bool waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const;
    std::vector<SinkMessage> messages() const;

    struct Login {
        std::string username;
        std::string password;
    };

private:
    friend class SinkSession;
    void serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> holding_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<SinkMessage> messages_;
    int failuresLeft_ = 0;
    std::optional<Login> login_;
    std::thread thread_;
};

} // namespace lumiquill::server::testing
