#include "smtp_sink.h"

#include "mime_reading.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace lumiquill::server::testing {

namespace {

constexpr int kPollMillis = 50;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The text between the first "<" and the following ">".
std::string angleAddress(const std::string& argument) {
    const auto open = argument.find('<');
    const auto close = argument.find('>', open);
    return open == std::string::npos || close == std::string::npos
               ? ""
               : argument.substr(open + 1, close - open - 1);
}

bool pollFor(int fd, const std::atomic<bool>& stopping) {
    pollfd entry{fd, POLLIN, 0};
    while (!stopping) {
        if (::poll(&entry, 1, kPollMillis) > 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// One client connection, from the greeting to QUIT or a closed socket.
class SinkSession {
public:
    SinkSession(SmtpSink& sink, int fd)
        : sink_(sink)
        , fd_(fd) {}

    void run() {
        reply("220 sink ESMTP ready");
        while (auto line = readLine()) {
            const auto space = line->find(' ');
            const std::string verb = upper(line->substr(0, space));
            const std::string argument = space == std::string::npos ? "" : line->substr(space + 1);
            if (!handle(verb, argument)) {
                return;
            }
        }
    }

private:
    bool handle(const std::string& verb, const std::string& argument) {
        if (verb == "EHLO") {
            reply(loginRequired() ? "250-sink\r\n250-AUTH PLAIN\r\n250 8BITMIME"
                                  : "250-sink\r\n250 8BITMIME");
        } else if (verb == "HELO") {
            reply("250 sink");
        } else if (verb == "AUTH") {
            authenticate(argument);
        } else if (verb == "MAIL") {
            startMessage(argument);
        } else if (verb == "RCPT") {
            addRecipient(argument);
        } else if (verb == "DATA") {
            receiveData();
        } else if (verb == "RSET") {
            current_ = {};
            inMessage_ = false;
            reply("250 ok");
        } else if (verb == "NOOP") {
            reply("250 ok");
        } else if (verb == "QUIT") {
            reply("221 bye");
            return false;
        } else {
            reply("502 not implemented");
        }
        return true;
    }

    bool loginRequired() const {
        std::lock_guard lock(sink_.mutex_);
        return sink_.login_.has_value();
    }

    void authenticate(const std::string& argument) {
        std::string credentials = argument.size() > 6 ? argument.substr(6) : "";
        if (upper(argument.substr(0, 5)) != "PLAIN") {
            return reply("504 only PLAIN");
        }
        if (credentials.empty()) {
            reply("334 ");
            credentials = readLine().value_or("");
        }
        // "authzid NUL username NUL password"
        const std::string plain = decodeBase64(credentials);
        const auto first = plain.find('\0');
        const auto second = plain.find('\0', first + 1);
        std::lock_guard lock(sink_.mutex_);
        authenticated_ = sink_.login_ && second != std::string::npos &&
                         plain.substr(first + 1, second - first - 1) == sink_.login_->username &&
                         plain.substr(second + 1) == sink_.login_->password;
        reply(authenticated_ ? "235 2.7.0 accepted" : "535 5.7.8 credentials refused");
    }

    void startMessage(const std::string& argument) {
        if (loginRequired() && !authenticated_) {
            return reply("530 5.7.0 authentication required");
        }
        current_ = SinkMessage{angleAddress(argument), {}, {}};
        inMessage_ = true;
        reply("250 ok");
    }

    void addRecipient(const std::string& argument) {
        if (!inMessage_) {
            return reply("503 MAIL first");
        }
        current_.rcptTo.push_back(angleAddress(argument));
        reply("250 ok");
    }

    void receiveData() {
        if (!inMessage_ || current_.rcptTo.empty()) {
            return reply("503 RCPT first");
        }
        reply("354 end with <CRLF>.<CRLF>");
        while (auto line = readLine()) {
            if (*line == ".") {
                break;
            }
            current_.data += (line->starts_with(".") ? line->substr(1) : *line) + "\r\n";
        }
        inMessage_ = false;
        reply(finishMessage() ? "250 2.0.0 queued" : "451 4.3.0 try again later");
    }

    bool finishMessage() {
        std::lock_guard lock(sink_.mutex_);
        if (sink_.failuresLeft_ > 0) {
            --sink_.failuresLeft_;
            return false;
        }
        sink_.messages_.push_back(std::move(current_));
        sink_.arrived_.notify_all();
        return true;
    }

    void reply(const std::string& text) {
        const std::string line = text + "\r\n";
        std::size_t sent = 0;
        while (sent < line.size()) {
            const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }

    // A line without its CRLF; nullopt once the client is gone or the sink stops.
    std::optional<std::string> readLine() {
        for (;;) {
            const auto end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return line;
            }
            char chunk[4096];
            const ssize_t n = pollFor(fd_, sink_.stopping_) ? ::recv(fd_, chunk, sizeof chunk, 0) : 0;
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    SmtpSink& sink_;
    int fd_;
    std::string buffer_;
    SinkMessage current_;
    bool inMessage_ = false;
    bool authenticated_ = false;
};

SmtpSink::SmtpSink() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (listener_ >= 0) {
            ::close(listener_);
        }
        throw std::runtime_error("the SMTP sink cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

SmtpSink::~SmtpSink() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

void SmtpSink::serve() {
    while (pollFor(listener_, stopping_)) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        while (client >= 0 && holding_ && !stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (client >= 0 && !stopping_) {
            SinkSession(*this, client).run();
        }
        if (client >= 0) {
            ::close(client);
        }
    }
}

void SmtpSink::failNextMessages(int count) {
    std::lock_guard lock(mutex_);
    failuresLeft_ = count;
}

void SmtpSink::requireLogin(const std::string& username, const std::string& password) {
    std::lock_guard lock(mutex_);
    login_ = Login{username, password};
}

bool SmtpSink::waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

std::vector<SinkMessage> SmtpSink::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

} // namespace lumiquill::server::testing
