#pragma once
// Test support: a plain TCP connection to a loopback port, for what an HTTP client library will not
// do on purpose (send a header line every few seconds, hold a connection idle, send a body in
// chunks without reading), and the memory figures of a process.

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lumiquill::server::testing {

class RawConnection {
public:
    explicit RawConnection(int port); // throws std::runtime_error when it cannot connect
    // From another loopback address (any of 127.0.0.0/8), as a second client machine would connect.
    RawConnection(int port, const std::string& fromAddress);
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&& other) noexcept;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the peer has closed or reset the connection.
    bool send(std::string_view bytes);
    // What arrives until the peer closes or `limit` passes (or, with untilHeaderEnd, the end of a
    // response header has arrived).
    std::string receive(std::chrono::milliseconds limit, bool untilHeaderEnd = true);
    // True when the peer has closed (reading would give end of file or an error) within `limit`.
    bool closedByPeer(std::chrono::milliseconds limit);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A field of /proc/PID/status in kB ("VmHWM", "VmRSS"); -1 when unreadable.
long statusKilobytes(pid_t pid, const std::string& field);

} // namespace lumiquill::server::testing
