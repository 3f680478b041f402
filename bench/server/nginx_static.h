#pragma once
// nginx serving one static file on a free loopback port, from a folder of its own: the yardstick the
// server's load figures are compared with on the same machine and in the same run.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace lumiquill::bench {

class NginxStatic {
public:
    // Serves `body` at /today.json with Content-Type application/json; throws std::runtime_error when
    // nginx is missing or does not come up.
    NginxStatic(const std::filesystem::path& folder, const std::string& body);
    ~NginxStatic();
    NginxStatic(const NginxStatic&) = delete;
    NginxStatic& operator=(const NginxStatic&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace lumiquill::bench
