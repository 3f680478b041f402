/*
 * Gives tests direct control over one blocking TCP socket and reads memory figures from /proc. The
 * object owns its descriptor, with -1 meaning none, and waits with `poll` so that reads keep to a
 * time limit.
 */
#include "raw_connection.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace lumiquill::server::testing {

RawConnection::RawConnection(int port)
    : RawConnection(port, std::string()) {}

RawConnection::RawConnection(int port, const std::string& fromAddress)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ >= 0 && !fromAddress.empty()) {
        // The port stays 0, which lets the system choose one; only the address is fixed.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (::inet_pton(AF_INET, fromAddress.c_str(), &from.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd_);
            // The destructor does not run when this constructor throws, so the socket has been
            // closed by hand first.
            throw std::runtime_error("cannot bind to " + fromAddress);
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

RawConnection::RawConnection(RawConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

// After the swap `other` holds the old socket and closes it when it is destroyed.
RawConnection& RawConnection::operator=(RawConnection&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // The flag turns a broken connection into an error return; otherwise SIGPIPE could end the
        // test program. One call may accept only part of the bytes, hence the loop.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string RawConnection::receive(std::chrono::milliseconds limit, bool untilHeaderEnd) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!(untilHeaderEnd && received.find("\r\n\r\n") != std::string::npos)) {
        // Worked out anew each round, so a peer that sends a byte now and then cannot stretch the
        // limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        received.append(chunk, static_cast<std::size_t>(n));
    }
    return received;
}

bool RawConnection::closedByPeer(std::chrono::milliseconds limit) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
        return false;
    }
    char byte = 0;
    // Peeking leaves the byte for a later `receive`. Waiting data gives 1 and so false, even if
    // the peer has closed behind it.
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

long statusKilobytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string name;
    while (status >> name) {
        if (name == field + ":") {
            long value = -1;
            status >> value;
            return value;
        }
        // Skips the rest of the line, so only the first word of a line is compared with the field.
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

} // namespace lumiquill::server::testing
