// Back-off, lock and its end, per account and per source, and the limits on e-mailed codes, on a
// clock the test moves.
#include "identity/sign_in_throttle.h"

#include <gtest/gtest.h>

namespace lumiquill::server::identity {
namespace {

using namespace std::chrono_literals;
using Verdict = SignInThrottle::Verdict;

class ThrottleTest : public ::testing::Test {
protected:
    std::chrono::system_clock::time_point now{std::chrono::hours(1'000'000)};
    SignInThrottle throttle{ThrottlePolicy{}, [this] { return now; }};

    void fail(int times, const std::string& account, const std::string& source = "10.0.0.1") {
        for (int i = 0; i < times; ++i) {
            ASSERT_EQ(throttle.admit(account, source).verdict, Verdict::Allowed) << "failure " << i;
            throttle.failed(account, source);
            now += 61s; // past any back-off
        }
    }
};

TEST_F(ThrottleTest, BackOffDoublesThenLocksAndTheLockEnds) {
    fail(5, "a@x");
    throttle.failed("a@x", "10.0.0.1"); // the sixth, just now
    auto decision = throttle.admit("a@x", "10.0.0.2");
    EXPECT_EQ(decision.verdict, Verdict::BackOff);
    EXPECT_EQ(decision.retryAfterSeconds, 2); // 2^(6-5) s after the last failure
    EXPECT_EQ(throttle.admit("other@x", "10.0.0.2").verdict, Verdict::Allowed) << "per account";

    // Hammering through the back-off counts too: the account locks at ten.
    for (int i = 0; i < 3; ++i) {
        throttle.admit("a@x", "10.0.0.2");
    }
    decision = throttle.admit("a@x", "10.0.0.3");
    EXPECT_EQ(decision.verdict, Verdict::Locked);
    EXPECT_EQ(decision.retryAfterSeconds, 15 * 60);

    now += 15min;
    EXPECT_EQ(throttle.admit("a@x", "10.0.0.3").verdict, Verdict::Allowed) << "a lock ends";
    fail(5, "a@x");
    EXPECT_EQ(throttle.admit("a@x", "10.0.0.3").verdict, Verdict::Allowed) << "counting starts afresh";
}

TEST_F(ThrottleTest, SuccessClearsTheAccountButNotTheSource) {
    fail(4, "a@x");
    throttle.succeeded("a@x");
    fail(5, "a@x");
    EXPECT_EQ(throttle.admit("a@x", "10.0.0.1").verdict, Verdict::Allowed);

    // A source guessing across many accounts is slowed after twenty failures, never locked.
    for (int i = 0; i < 20; ++i) {
        throttle.failed("spray" + std::to_string(i) + "@x", "10.0.0.7");
    }
    EXPECT_EQ(throttle.admit("fresh@x", "10.0.0.7").verdict, Verdict::BackOff);
    EXPECT_EQ(throttle.admit("fresh@x", "10.0.0.9").verdict, Verdict::Allowed);
}

TEST_F(ThrottleTest, CodeMailsPerAttemptAndPerAddressAndHour) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(throttle.admitCodeMail("a@x", "sign-up-1").verdict, Verdict::Allowed);
    }
    EXPECT_EQ(throttle.admitCodeMail("a@x", "sign-up-1").verdict, Verdict::BackOff);
    EXPECT_EQ(throttle.admitCodeMail("a@x", "sign-up-2").verdict, Verdict::Allowed);
    EXPECT_EQ(throttle.admitCodeMail("a@x", "sign-up-2").verdict, Verdict::Allowed);
    const auto full = throttle.admitCodeMail("a@x", "sign-up-3");
    EXPECT_EQ(full.verdict, Verdict::BackOff) << "five per address";
    EXPECT_EQ(full.retryAfterSeconds, 3600);
    now += 61min;
    EXPECT_EQ(throttle.admitCodeMail("a@x", "sign-up-1").verdict, Verdict::Allowed);
}

} // namespace
} // namespace lumiquill::server::identity
