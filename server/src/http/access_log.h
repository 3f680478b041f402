#pragma once
// One line per request: method, path, status, milliseconds. Never a token, a query or a body.

#include <iosfwd>
#include <mutex>
#include <string>

namespace lumiquill::server {

// "GET /api/v1/highlights 200 3ms"; control characters and blanks in the path become '?', so a
// request cannot forge extra log lines.
std::string accessLogLine(const std::string& method, const std::string& path, int status, long long millis);

class AccessLog {
public:
    explicit AccessLog(std::ostream& out)
        : out_(out) {}
    void write(const std::string& method, const std::string& path, int status, long long millis);

private:
    std::mutex mutex_;
    std::ostream& out_;
};

} // namespace lumiquill::server
