/*
 * Checks that closing an account shuts out its earlier tokens through both verify() and
 * verifyKnown(), and leaves later tokens and other accounts alone. The verifier underneath accepts
 * any well-formed header, so a refusal can come only from ClosedAccounts, and the clock reads a
 * local variable that the test moves.
 */
#include "auth/closed_accounts.h"

#include <gtest/gtest.h>

namespace lumiquill::server::auth {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// Accepts "Bearer <user>:<iat seconds>" as that user's token issued then.
class TokensByText : public SessionVerifier {
public:
    std::optional<Principal> verify(std::string_view header) const override {
        const auto colon = header.find(':');
        Principal principal;
        // Skips the seven characters of "Bearer "; the header must have a colon and a number after
        // it, as nothing is checked here.
        principal.userId = std::string(header.substr(7, colon - 7));
        principal.issuedAt = std::stoll(std::string(header.substr(colon + 1)));
        return principal;
    }
    std::optional<Principal> verifyKnown(std::string_view header) const override { return verify(header); }
};

TEST(ClosedAccounts, RefusesTokensIssuedUntilTheClosingAndOnlyTheClosedAccounts) {
    TimePoint now{1'000'000s};
    ClosedAccounts accounts(std::make_shared<TokensByText>(), [&] { return now; });
    ASSERT_TRUE(accounts.verify("Bearer alice:999990"));

    accounts.close("alice");
    EXPECT_FALSE(accounts.verify("Bearer alice:999990")) << "issued before";
    EXPECT_FALSE(accounts.verifyKnown("Bearer alice:999990")) << "the cheap path too";
    EXPECT_FALSE(accounts.verify("Bearer alice:1000000")) << "issued in the closing second";
    EXPECT_TRUE(accounts.verify("Bearer alice:1000001")) << "a sign-in after the deletion";
    EXPECT_TRUE(accounts.verify("Bearer bob:999990")) << "another account";

    now += 25h; // closures older than a day go when another account closes
    accounts.close("bob");
    // Closing bob dropped alice's closure, so the same token that was refused above passes again.
    EXPECT_TRUE(accounts.verify("Bearer alice:999990"));
    EXPECT_FALSE(accounts.verify("Bearer bob:999990"));
}

} // namespace
} // namespace lumiquill::server::auth
