/*
 * Turns a wanted moment into a whole-second offset from the system clock, which now() adds back
 * and serverArgs() passes to the server.
 */
#include "test_moment.h"

namespace lumiquill::server::testing {

bool TestMoment::available() {
    return LUMIQUILL_SERVER_TEST_CLOCK;
}

TestMoment TestMoment::at(std::chrono::sys_seconds moment) {
    using namespace std::chrono;
    return TestMoment(available() ? moment - floor<seconds>(system_clock::now()) : seconds(0));
}

const TestMoment& TestMoment::middayUtc() {
    using namespace std::chrono;
    // Computed once, so later callers share this offset even if midnight passes.
    static const TestMoment moment = at(floor<days>(system_clock::now()) + hours(12));
    return moment;
}

std::vector<std::string> TestMoment::serverArgs() const {
    if (offset_ == std::chrono::seconds(0)) {
        return {};
    }
    return {"--clock-offset-seconds", std::to_string(offset_.count())};
}

} // namespace lumiquill::server::testing
