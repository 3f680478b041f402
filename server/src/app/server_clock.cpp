#include "app/server_clock.h"

#include "util/date_time.h"

namespace lumiquill::server {
namespace {

#ifdef LUMIQUILL_TEST_CLOCK
// The system's clock moved by a fixed amount. Time still passes on it, so job leases, the scheduler's
// ticks and e-mail times behave as they do on the system's.
class OffsetClock final : public Clock {
public:
    explicit OffsetClock(UtcMillis offset)
        : offset_(offset) {}
    UtcMillis now() const override { return system_.now() + offset_; }

private:
    SystemClock system_;
    UtcMillis offset_;
};
#endif

} // namespace

std::unique_ptr<const Clock> makeServerClock([[maybe_unused]] const ServerConfig& config,
                                             [[maybe_unused]] std::ostream& log) {
#ifdef LUMIQUILL_TEST_CLOCK
    if (config.clockOffsetSeconds != 0) {
        auto clock = std::make_unique<OffsetClock>(config.clockOffsetSeconds * 1000);
        log << "lumiquill-server: WARNING: TEST CLOCK: this server's time is not the system's; it is moved "
               "by "
            << config.clockOffsetSeconds << " s, so now is " << formatInstant(clock->now())
            << " (session tokens keep the system's time)" << std::endl;
        return clock;
    }
#endif
    return std::make_unique<SystemClock>();
}

} // namespace lumiquill::server
