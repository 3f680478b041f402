// Back-off, lock and its end, per account and source, over all sources and per source, the limits on
// e-mailed codes, and the bounds of every table, on a clock the test moves.
#include "identity/sign_in_throttle.h"
#include "util/address_block.h"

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
    auto decision = throttle.admit("a@x", "10.0.0.1");
    EXPECT_EQ(decision.verdict, Verdict::BackOff);
    EXPECT_EQ(decision.retryAfterSeconds, 2); // 2^(6-5) s after the last failure
    EXPECT_EQ(throttle.admit("other@x", "10.0.0.1").verdict, Verdict::Allowed) << "per account";

    // Hammering through the back-off counts too: this source is locked out of the account at ten.
    for (int i = 0; i < 3; ++i) {
        throttle.admit("a@x", "10.0.0.1");
    }
    decision = throttle.admit("a@x", "10.0.0.1");
    EXPECT_EQ(decision.verdict, Verdict::Locked);
    EXPECT_EQ(decision.retryAfterSeconds, 15 * 60);

    now += 15min;
    EXPECT_EQ(throttle.admit("a@x", "10.0.0.1").verdict, Verdict::Allowed) << "a lock ends";
    fail(5, "a@x");
    EXPECT_EQ(throttle.admit("a@x", "10.0.0.1").verdict, Verdict::Allowed) << "counting starts afresh";
}

// Ten wrong passwords from one source lock that source out of the account, not the
// owner, who signs in from elsewhere meanwhile.
TEST_F(ThrottleTest, AStrangerLocksOnlyItself) {
    for (int i = 0; i < 10; ++i) {
        throttle.failed("owner@x", "203.0.113.9");
    }
    EXPECT_EQ(throttle.admit("owner@x", "203.0.113.9").verdict, Verdict::Locked);
    EXPECT_EQ(throttle.admit("owner@x", "10.0.0.1").verdict, Verdict::Allowed) << "the owner gets in";
    throttle.succeeded("owner@x", "10.0.0.1");
    EXPECT_EQ(throttle.admit("owner@x", "203.0.113.9").verdict, Verdict::Locked)
        << "the owner's success does not unlock the stranger";
}

// A guess spread over many sources meets the account-wide ceiling: a hundred failures within the
// window lock the account for every source, owner included, until the lock ends.
TEST_F(ThrottleTest, ManySourcesTogetherMeetTheAccountWideCeiling) {
    for (int source = 0; source < 20; ++source) {
        for (int i = 0; i < 4; ++i) {
            const std::string from = "198.51.100." + std::to_string(source);
            ASSERT_EQ(throttle.admit("owner@x", from).verdict, Verdict::Allowed);
            throttle.failed("owner@x", from);
        }
    }
    EXPECT_EQ(throttle.admit("owner@x", "10.0.0.1").verdict, Verdict::Allowed) << "80 are below the ceiling";
    for (int source = 20; source < 40; ++source) {
        throttle.failed("owner@x", "198.51.100." + std::to_string(source));
    }
    const auto locked = throttle.admit("owner@x", "10.0.0.1");
    EXPECT_EQ(locked.verdict, Verdict::Locked);
    EXPECT_EQ(locked.retryAfterSeconds, 15 * 60);
    EXPECT_EQ(throttle.admit("other@x", "10.0.0.1").verdict, Verdict::Allowed);
    now += 15min;
    EXPECT_EQ(throttle.admit("owner@x", "10.0.0.1").verdict, Verdict::Allowed);
}

// Refusals by a source's own lock or back-off do not count towards the ceiling: one source alone
// cannot lock the owner out by hammering.
TEST_F(ThrottleTest, HammeringFromOneSourceDoesNotReachTheCeiling) {
    for (int i = 0; i < 6; ++i) {
        throttle.failed("owner@x", "203.0.113.9");
    }
    EXPECT_EQ(throttle.admit("owner@x", "203.0.113.9").verdict, Verdict::BackOff);
    for (int i = 0; i < 500; ++i) {
        throttle.admit("owner@x", "203.0.113.9");
    }
    EXPECT_EQ(throttle.admit("owner@x", "203.0.113.9").verdict, Verdict::Locked);
    EXPECT_EQ(throttle.admit("owner@x", "10.0.0.1").verdict, Verdict::Allowed);
}

TEST_F(ThrottleTest, SuccessClearsThatSourcesCountButNotTheSourceOverAllAccounts) {
    fail(4, "a@x");
    throttle.succeeded("a@x", "10.0.0.1");
    fail(5, "a@x");
    EXPECT_EQ(throttle.admit("a@x", "10.0.0.1").verdict, Verdict::Allowed);

    // A source guessing across many accounts is slowed after twenty failures, never locked.
    for (int i = 0; i < 20; ++i) {
        throttle.failed("spray" + std::to_string(i) + "@x", "10.0.0.7");
    }
    EXPECT_EQ(throttle.admit("fresh@x", "10.0.0.7").verdict, Verdict::BackOff);
    EXPECT_EQ(throttle.admit("fresh@x", "10.0.0.9").verdict, Verdict::Allowed);
}

// One IPv6 subscriber holds a whole /64: its addresses count as one source; an IPv4 address mapped
// into IPv6 counts as itself.
TEST_F(ThrottleTest, SourcesCountPerIpv4AddressAndPerIpv6Slash64) {
    EXPECT_EQ(addressBlock("2001:db8:1:2::1"), addressBlock("2001:db8:1:2:ffff:1:2:3"));
    EXPECT_NE(addressBlock("2001:db8:1:2::1"), addressBlock("2001:db8:1:3::1"));
    EXPECT_EQ(addressBlock("::ffff:192.0.2.7"), "192.0.2.7");
    EXPECT_EQ(addressBlock("192.0.2.7"), "192.0.2.7");
    EXPECT_NE(addressBlock("192.0.2.7"), addressBlock("192.0.2.8"));

    for (int i = 0; i < 5; ++i) {
        throttle.failed("a@x", "2001:db8:1:2::" + std::to_string(i + 1));
    }
    throttle.failed("a@x", "2001:db8:1:2::99");
    EXPECT_EQ(throttle.admit("a@x", "2001:db8:1:2::abcd").verdict, Verdict::BackOff) << "one /64, one source";
    EXPECT_EQ(throttle.admit("a@x", "2001:db8:1:3::1").verdict, Verdict::Allowed);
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

// Sign-ups asking for codes to an address that has had its five for the hour left an
// empty entry each; past ten thousand entries the sweep read the last time of an empty list. Refused
// requests now leave nothing behind, however many there are, and the table sweeps without fault.
TEST_F(ThrottleTest, RefusedCodeMailsLeaveNoEntries) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(throttle.admitCodeMail("victim@x", "sign-up-" + std::to_string(i)).verdict,
                  Verdict::Allowed);
    }
    ASSERT_EQ(throttle.tableSizes()[3], 6u); // the address and its five sign-ups
    for (int i = 0; i < 20'000; ++i) {
        ASSERT_EQ(throttle.admitCodeMail("victim@x", "refused-" + std::to_string(i)).verdict,
                  Verdict::BackOff);
    }
    EXPECT_EQ(throttle.tableSizes()[3], 6u) << "no entry for a mail that was not sent";

    // Many sent mails make the table sweep: expired entries go, live ones stay.
    for (int i = 0; i < 6'000; ++i) {
        ASSERT_EQ(
            throttle.admitCodeMail("reader" + std::to_string(i) + "@x", "up-" + std::to_string(i)).verdict,
            Verdict::Allowed);
    }
    ASSERT_EQ(throttle.tableSizes()[3], 12'006u);
    now += 61min;
    EXPECT_EQ(throttle.admitCodeMail("victim@x", "later").verdict, Verdict::Allowed);
    for (int i = 0; i < 6'000; ++i) {
        ASSERT_EQ(
            throttle.admitCodeMail("next" + std::to_string(i) + "@x", "on-" + std::to_string(i)).verdict,
            Verdict::Allowed);
    }
    EXPECT_LT(throttle.tableSizes()[3], 13'000u) << "the first hour's entries were swept";
}

// Asking (before any password is checked) stores nothing; only failures make entries.
TEST_F(ThrottleTest, AdmittingStoresNothing) {
    for (int i = 0; i < 1'000; ++i) {
        ASSERT_EQ(
            throttle.admit("guess" + std::to_string(i) + "@x", "10.0.0." + std::to_string(i % 250)).verdict,
            Verdict::Allowed);
    }
    EXPECT_EQ(throttle.tableSizes(), (std::vector<std::size_t>{0, 0, 0, 0}));
    throttle.failed("guess1@x", "10.0.0.1");
    EXPECT_EQ(throttle.tableSizes(), (std::vector<std::size_t>{1, 1, 1, 0}));
}

// Every table holds at most maxEntries, whatever arrives; when full of live entries the stalest
// unlocked ones make room, and a live lock survives the flood.
TEST(ThrottleBounds, EveryTableStaysWithinItsBound) {
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(1'000'000));
    ThrottlePolicy policy;
    policy.maxEntries = 100;
    SignInThrottle throttle(policy, [&] { return now; });

    for (int i = 0; i < 10; ++i) {
        throttle.failed("owner@x", "203.0.113.9");
    }
    ASSERT_EQ(throttle.admit("owner@x", "203.0.113.9").verdict, Verdict::Locked);
    for (int i = 0; i < 5'000; ++i) {
        now += 1ms;
        throttle.failed("guess" + std::to_string(i) + "@x",
                        "10." + std::to_string(i / 256 % 256) + ".0." + std::to_string(i % 256));
        throttle.admitCodeMail("reader" + std::to_string(i) + "@x", "up-" + std::to_string(i));
        for (const std::size_t size : throttle.tableSizes()) {
            ASSERT_LE(size, 100u) << "after " << i;
        }
    }
    EXPECT_EQ(throttle.admit("owner@x", "203.0.113.9").verdict, Verdict::Locked) << "locks are kept longest";
}

} // namespace
} // namespace lumiquill::server::identity
