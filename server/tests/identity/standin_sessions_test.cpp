// Sign-up, sign-in, session tokens and the multi-session client, end to end through the routes.
#include "standin_fixture.h"

#include <atomic>
#include <thread>

namespace lumiquill::server::testing {
namespace {

TEST_F(StandInTest, SignUpSignsInAndIssuesTokensTheApiAccepts) {
    FapiClient desktop = newClient();
    // Mixed case on purpose: the address is stored in lower case, as checked below, and the later
    // sign-in uses that form.
    Reply up = signUp(desktop, "Ada@Example.com");
    ASSERT_EQ(up.status, 200) << up.raw;
    EXPECT_EQ(up.body["response"]["status"], "complete");
    const std::string sessionId = up.body["response"]["created_session_id"];
    const std::string userId = up.body["response"]["created_user_id"];
    const auto& client = up.body["client"];
    EXPECT_EQ(client["last_active_session_id"], sessionId);
    ASSERT_EQ(client["sessions"].size(), 1u);
    const auto& session = client["sessions"][0];
    EXPECT_EQ(session["status"], "active");
    EXPECT_EQ(session["user"]["email_addresses"][0]["email_address"], "ada@example.com");
    EXPECT_EQ(session["user"]["primary_email_address_id"], session["user"]["email_addresses"][0]["id"]);
    // A time in seconds is around 1.7 billion and would fail this bound, so the check tells the
    // two units apart.
    EXPECT_GT(session["expire_at"].get<std::int64_t>(), 1'000'000'000'000); // milliseconds
    // The client object already carries a usable token, so a caller needs no extra request right
    // after signing up.
    EXPECT_EQ(apiUser(session["last_active_token"]["jwt"]), userId);

    Reply token = sessionToken(desktop, sessionId);
    ASSERT_EQ(token.status, 200) << token.raw;
    EXPECT_EQ(token.body["object"], "token");
    EXPECT_EQ(apiUser(token.body["jwt"]), userId);
    const auto claims = claimsOf(token.body["jwt"]);
    EXPECT_EQ(claims["sid"], sessionId);
    EXPECT_EQ(claims["iss"], kPublicUrl);
    EXPECT_EQ(claims["v"], 2);
    // With iat 1000 the token is valid from 995 to 1060: five seconds of tolerance for a verifier
    // whose clock runs behind, then a lifetime of one minute.
    EXPECT_EQ(claims["nbf"].get<std::int64_t>(), claims["iat"].get<std::int64_t>() - 5);
    EXPECT_EQ(claims["exp"].get<std::int64_t>(), claims["iat"].get<std::int64_t>() + 60);
    EXPECT_FALSE(claims.contains("azp"));

    // The header stays on this client for its later calls. The azp claim appears only when the
    // request brings an origin, and repeats it.
    desktop.extraHeaders["origin"] = "https://app.example";
    EXPECT_EQ(claimsOf(sessionToken(desktop, sessionId).body["jwt"])["azp"], "https://app.example");

    // A second device gets its own client and session but must resolve to the same user id.
    FapiClient laptop = newClient();
    Reply in = signIn(laptop, "ada@example.com");
    ASSERT_EQ(in.status, 200) << in.raw;
    EXPECT_EQ(in.body["response"]["status"], "complete");
    EXPECT_EQ(in.body["client"]["last_active_session_id"], in.body["response"]["created_session_id"]);
    EXPECT_EQ(apiUser(in.body["client"]["sessions"][0]["last_active_token"]["jwt"]), userId);
}

TEST_F(StandInTest, TwoSessionsOnOneClientFollowTheActiveSession) {
    FapiClient desktop = newClient();
    const std::string first = signUp(desktop, "one@example.com").body["response"]["created_session_id"];
    Reply second = signUp(desktop, "two@example.com");
    const std::string secondId = second.body["response"]["created_session_id"];
    EXPECT_EQ(second.body["client"]["sessions"].size(), 2u);
    EXPECT_EQ(second.body["client"]["last_active_session_id"], secondId);

    // Signing up made the second session active. Moving back to the first matters for the removal
    // below, which then takes away the active session and must fall back to the other one.
    Reply touched =
        desktop.call("POST", "/v1/client/sessions/" + first + "/touch", {{"intent", "select_session"}});
    ASSERT_EQ(touched.status, 200) << touched.raw;
    EXPECT_EQ(touched.body["response"]["id"], first);
    EXPECT_EQ(touched.body["client"]["last_active_session_id"], first);

    // Signing in again with an account that already has a session here is refused, naming that session.
    Reply again = signIn(desktop, "one@example.com");
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.errorCode(), "identifier_already_signed_in");
    EXPECT_EQ(again.body["errors"][0]["meta"]["session_id"], first);

    Reply removed = desktop.call("POST", "/v1/client/sessions/" + first + "/remove");
    ASSERT_EQ(removed.status, 200) << removed.raw;
    EXPECT_EQ(removed.body["response"]["status"], "removed");
    EXPECT_EQ(removed.body["client"]["sessions"].size(), 1u);
    EXPECT_EQ(removed.body["client"]["last_active_session_id"], secondId);
    // An ended session of this client answers 401, while a session of another client answers 404,
    // as SessionsBelongToTheirClient shows.
    EXPECT_EQ(sessionToken(desktop, first).status, 401);
    EXPECT_EQ(sessionToken(desktop, secondId).status, 200);

    Reply out = desktop.call("DELETE", "/v1/client/sessions");
    ASSERT_EQ(out.status, 200) << out.raw;
    // After signing out of everything the "client" part is null, and the emptied client is found
    // under "response" instead.
    EXPECT_TRUE(out.body["client"].is_null());
    EXPECT_TRUE(out.body["response"]["sessions"].empty());
    EXPECT_TRUE(out.body["response"]["last_active_session_id"].is_null());
    EXPECT_EQ(sessionToken(desktop, secondId).status, 401);
    // The client itself survives a sign-out.
    Reply current = desktop.call("GET", "/v1/client");
    // Same id as before, so a later sign-in on this device continues with the same client.
    EXPECT_EQ(current.body["response"]["id"], out.body["response"]["id"]);
}

TEST_F(StandInTest, SessionsBelongToTheirClient) {
    FapiClient owner = newClient();
    const std::string sessionId = signUp(owner, "owner@example.com").body["response"]["created_session_id"];
    FapiClient stranger = newClient();
    // Knowing a session id is not enough: the lookup is limited to the sessions of the client
    // whose token came with the request.
    EXPECT_EQ(sessionToken(stranger, sessionId).status, 404);
    EXPECT_EQ(stranger.call("POST", "/v1/client/sessions/" + sessionId + "/remove").status, 404);
    // Also proves that the stranger's remove call had no effect.
    EXPECT_EQ(sessionToken(owner, sessionId).status, 200);
}

TEST_F(StandInTest, ClientTokenRotatesOnSignInAndOldTokensStopWorking) {
    FapiClient desktop(router);
    EXPECT_TRUE(desktop.call("GET", "/v1/client").body["response"].is_null()); // no token yet
    desktop.call("POST", "/v1/client");
    // A copy, because the client replaces its token whenever a reply brings a new one.
    const std::string original = desktop.token;
    ASSERT_FALSE(original.empty());

    Reply up = signUp(desktop, "rot@example.com");
    const std::string afterSignUp = desktop.token;
    EXPECT_NE(afterSignUp, original);
    const std::string sessionId = up.body["response"]["created_session_id"];

    // A request sent just before the rotation still goes through once.
    FapiClient late(router);
    // The original token is now one rotation behind, since the sign-up replaced it, and is still
    // accepted.
    late.token = original;
    EXPECT_EQ(sessionToken(late, sessionId).status, 200);

    desktop.call("DELETE", "/v1/client/sessions"); // rotates again
    // Two rotations have passed, one at sign-up and one at sign-out, so the original token is no
    // longer the previous one and has lost its grace.
    FapiClient stale(router);
    stale.token = original;
    // Reading the client with a dead token is no error: it answers null, just as without a token.
    // Calls that act on a client answer 401.
    EXPECT_TRUE(stale.call("GET", "/v1/client").body["response"].is_null());
    Reply refused = stale.call("DELETE", "/v1/client/sessions");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.errorCode(), "authentication_invalid");

    FapiClient forged(router);
    forged.token = "not-a-token";
    // The account exists, and the same kind of request with a valid client gets 200 in the
    // first-factor test, so the 401 is due to the token.
    EXPECT_EQ(forged.call("POST", "/v1/client/sign_ins", {{"identifier", "rot@example.com"}}).status, 401);
}

TEST_F(StandInTest, DeletingTheClientEndsItsSessions) {
    FapiClient desktop = newClient();
    const std::string sessionId = signUp(desktop, "gone@example.com").body["response"]["created_session_id"];
    Reply ended = desktop.call("DELETE", "/v1/client");
    ASSERT_EQ(ended.status, 200) << ended.raw;
    EXPECT_TRUE(ended.body["response"]["sessions"].empty());
    // Deleting the client ends the session as a sign-out does: its id gets 401, not a new token.
    EXPECT_EQ(sessionToken(desktop, sessionId).status, 401);
}

TEST_F(StandInTest, SignInWithoutPasswordAsksForTheFirstFactor) {
    FapiClient first = newClient();
    signUp(first, "steps@example.com");
    // A separate client is needed: the first one is already signed in to this account, and a
    // sign-in there would be refused with identifier_already_signed_in.
    FapiClient desktop = newClient();
    Reply started = desktop.call("POST", "/v1/client/sign_ins", {{"identifier", "steps@example.com"}});
    ASSERT_EQ(started.status, 200) << started.raw;
    EXPECT_EQ(started.body["response"]["status"], "needs_first_factor");
    // The unfinished attempt is kept on the client under the same id, so it can be resumed; once
    // complete it is cleared, as checked at the end.
    EXPECT_EQ(started.body["client"]["sign_in"]["id"], started.body["response"]["id"]);
    const std::string path = "/v1/client/sign_ins/" + started.body["response"]["id"].get<std::string>();

    Reply wrong = desktop.call("POST", path + "/attempt_first_factor",
                               {{"strategy", "password"}, {"password", "nope"}});
    EXPECT_EQ(wrong.status, 422);
    EXPECT_EQ(wrong.errorCode(), "form_password_incorrect");
    // Goes to the same attempt as the wrong password, which must therefore leave it open for
    // another try.
    Reply done = desktop.call("POST", path + "/attempt_first_factor",
                              {{"strategy", "password"}, {"password", "correct horse"}});
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.body["response"]["status"], "complete");
    EXPECT_TRUE(done.body["client"]["sign_in"].is_null());
    EXPECT_EQ(done.body["client"]["last_active_session_id"], done.body["response"]["created_session_id"]);
}

TEST_F(StandInTest, EnvironmentAndJwksDescribeTheStandIn) {
    FapiClient anyone(router);
    Reply env = anyone.call("GET", "/v1/environment");
    EXPECT_EQ(env.body["auth_config"]["single_session_mode"], false);
    EXPECT_EQ(env.body["auth_config"]["native_settings"]["api_enabled"], true);
    // Agrees with the sign-up tests, where a new account is complete at once without a mailed
    // code.
    EXPECT_EQ(env.body["user_settings"]["attributes"]["email_address"]["verify_at_sign_up"], false);
    EXPECT_EQ(env.body["user_settings"]["password_settings"]["min_length"], 8);
    Reply jwks = anyone.call("GET", "/.well-known/jwks.json");
    ASSERT_EQ(jwks.body["keys"].size(), 1u);
    EXPECT_EQ(jwks.body["keys"][0]["kid"], identity.standIn->keyId());
    EXPECT_EQ(jwks.body["keys"][0]["alg"], "RS256");
    EXPECT_TRUE(anyone.token.empty()); // neither answer hands out a client token
}

} // namespace
} // namespace lumiquill::server::testing

namespace lumiquill::server::testing {
namespace {

// The HTTP layer calls handlers from a thread pool: refreshes, touches and new sign-ins on one client
// at the same time must all succeed and leave one consistent client.
TEST_F(StandInTest, ConcurrentRequestsOnOneClientStayConsistent) {
    FapiClient setup = newClient();
    const std::string first = signUp(setup, "t1@example.com").body["response"]["created_session_id"];
    const std::string second = signUp(setup, "t2@example.com").body["response"]["created_session_id"];
    // The third account is created on another client, so that signing in to it on the shared
    // client below adds a session instead of being refused as already signed in.
    FapiClient other = newClient();
    signUp(other, "t3@example.com");
    const std::string clientToken = setup.token;

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is copied because the loop changes it while threads run. The rest is captured by
        // reference, which holds since all threads are joined before the test returns.
        threads.emplace_back([&, t] {
            // Each thread has its own FapiClient, as a client stores its current token and must
            // not be shared between threads.
            FapiClient worker(router);
            worker.token = clientToken;
            for (int i = 0; i < 10; ++i) {
                // Alternates between the sessions: thread 0 starts with the second, thread 1 with
                // the first, so both are in use at any time.
                const std::string& id = (t + i) % 2 ? first : second;
                // Threads 0 and 3 touch, the other four fetch tokens: 60 requests in all, which
                // keep changing the active session while tokens are issued.
                const int status = t % 3 == 0
                                       ? worker.call("POST", "/v1/client/sessions/" + id + "/touch").status
                                       : sessionToken(worker, id).status;
                // Adds 0 or 1 atomically; the total is checked after the joins.
                failures += status != 200;
            }
        });
    }
    // Signing in rotates the client token while the workers still hold the old one, so they depend
    // on the previous token being accepted. A single thread does this, because a second rotation
    // would leave them too far behind.
    threads.emplace_back([&] {
        FapiClient worker(router);
        worker.token = clientToken;
        failures += signIn(worker, "t3@example.com").status != 200;
    });
    for (auto& thread : threads) {
        // Must come before the counter is read, and before the vector is destroyed, as destroying
        // a joinable thread terminates the program.
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    Reply client = setup.call("GET", "/v1/client");
    // Two sessions from the sign-ups and one from the concurrent sign-in; fewer would mean that
    // one request overwrote another's change.
    EXPECT_EQ(client.body["response"]["sessions"].size(), 3u);
    EXPECT_FALSE(client.body["response"]["last_active_session_id"].is_null());
}

} // namespace
} // namespace lumiquill::server::testing
