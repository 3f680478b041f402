#pragma once
// For tests whose outcome depends on the time of day: the moment they want the server to be at, given
// to it with --clock-offset-seconds, and the same moved clock for the times they send. The moved clock
// still runs, so schedules, ticks and leases behave as on the system's.

#include <chrono>
#include <string>
#include <vector>

namespace lumiquill::server::testing {

class TestMoment {
public:
    // Whether lumiquill-server was built to take a moved clock; where not, every moment is the system's.
    static bool available();
    // `moment`, as of this call.
    static TestMoment at(std::chrono::sys_seconds moment);
    // 12:00 UTC of the system's UTC day, as of the first call: both midnights are hours away whatever the
    // hour the tests run at.
    static const TestMoment& middayUtc();

    // The server's now when it runs with serverArgs().
    std::chrono::system_clock::time_point now() const { return std::chrono::system_clock::now() + offset_; }
    // {"--clock-offset-seconds", N}, or none where the server runs on the system's clock.
    std::vector<std::string> serverArgs() const;

private:
    explicit TestMoment(std::chrono::seconds offset)
        : offset_(offset) {}

    std::chrono::seconds offset_;
};

} // namespace lumiquill::server::testing
