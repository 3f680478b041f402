// E-mailed codes: verification at sign-up and the check on a client the user never used.
#include "standin_fixture.h"

#include <thread>

namespace lumiquill::server::testing {
namespace {

// Drives the two uses of e-mailed codes through client calls, with each fixture switching on one
// setting before the service starts. The path is alike in both: a sign-up or sign-in stops short
// of complete and without a session, a prepare call mails a code, and an attempt call with that
// code finishes it. mailedCodes() lists the codes in sending order, so at(0) is the first and
// at(1) the next. Each SetUp replaces the base one, so it has to call start itself.
class VerifiedSignUp : public StandInTest {
protected:
    void SetUp() override {
        identity::StandInSettings settings;
        settings.verifyEmailAtSignUp = true;
        start(settings);
    }
};

TEST_F(VerifiedSignUp, CompletesOnlyWithTheMailedCode) {
    FapiClient desktop = newClient();
    Reply up = signUp(desktop, "verify@example.com");
    ASSERT_EQ(up.status, 200) << up.raw;
    EXPECT_EQ(up.body["response"]["status"], "missing_requirements");
    EXPECT_EQ(up.body["response"]["unverified_fields"], nlohmann::json::array({"email_address"}));
    EXPECT_TRUE(up.body["client"]["sessions"].empty());
    const std::string path = "/v1/client/sign_ups/" + up.body["response"]["id"].get<std::string>();

    // The order matters: before a prepare call an attempt is refused with 400, whereas a wrong
    // code after it gets 422.
    Reply early = desktop.call("POST", path + "/attempt_verification",
                               {{"strategy", "email_code"}, {"code", "123456"}});
    EXPECT_EQ(early.status, 400); // nothing was sent yet

    Reply prepared = desktop.call("POST", path + "/prepare_verification", {{"strategy", "email_code"}});
    ASSERT_EQ(prepared.status, 200) << prepared.raw;
    EXPECT_EQ(prepared.body["response"]["verifications"]["email_address"]["next_action"], "needs_attempt");
    const auto codes = mailedCodes();
    ASSERT_EQ(codes.size(), 1u);
    // Picks a code sure to differ from the mailed one: 000000, or 111111 if 000000 was mailed.
    const std::string wrongCode = codes[0] == "000000" ? "111111" : "000000";

    Reply wrong = desktop.call("POST", path + "/attempt_verification",
                               {{"strategy", "email_code"}, {"code", wrongCode}});
    EXPECT_EQ(wrong.status, 422);
    EXPECT_EQ(wrong.errorCode(), "form_code_incorrect");
    EXPECT_EQ(wrong.errorParam(), "code");

    // One wrong attempt does not use the code up, so the same mail still completes the sign-up.
    Reply done = desktop.call("POST", path + "/attempt_verification",
                              {{"strategy", "email_code"}, {"code", codes[0]}});
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.body["response"]["status"], "complete");
    // The token in the reply must belong to the very user this sign-up created.
    EXPECT_EQ(apiUser(done.body["client"]["sessions"][0]["last_active_token"]["jwt"]),
              done.body["response"]["created_user_id"]);
}

TEST_F(VerifiedSignUp, TooManyWrongCodesNeedANewCode) {
    FapiClient desktop = newClient();
    const std::string path = "/v1/client/sign_ups/" +
                             signUp(desktop, "guess@example.com").body["response"]["id"].get<std::string>();
    desktop.call("POST", path + "/prepare_verification", {{"strategy", "email_code"}});
    const std::string code = mailedCodes().at(0);
    const std::string wrongCode = code == "000000" ? "111111" : "000000";
    // Each of the five misses is still answered as a plain wrong code; the limit shows on the next
    // attempt.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(desktop
                      .call("POST", path + "/attempt_verification",
                            {{"strategy", "email_code"}, {"code", wrongCode}})
                      .errorCode(),
                  "form_code_incorrect");
    }
    // The sixth attempt carries the right code and is refused all the same, so its error differs
    // from that of a wrong code.
    Reply locked =
        desktop.call("POST", path + "/attempt_verification", {{"strategy", "email_code"}, {"code", code}});
    EXPECT_EQ(locked.errorCode(), "verification_failed");

    // The five wrong codes also count against the address across codes: the new code must wait out
    // the back-off first.
    desktop.call("POST", path + "/prepare_verification", {{"strategy", "email_code"}});
    // A second prepare call is allowed and mails a fresh code, but that does not reset the count
    // kept for the address.
    Reply waiting = desktop.call("POST", path + "/attempt_verification",
                                 {{"strategy", "email_code"}, {"code", mailedCodes().at(1)}});
    EXPECT_EQ(waiting.status, 429);
    EXPECT_EQ(waiting.errorCode(), "too_many_requests");
    // A real sleep, a little over a second, to outlast the back-off left by the five misses.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The attempt refused with 429 did not spend the new code: at(1) is sent again and now
    // completes.
    Reply done = desktop.call("POST", path + "/attempt_verification",
                              {{"strategy", "email_code"}, {"code", mailedCodes().at(1)}});
    EXPECT_EQ(done.body["response"]["status"], "complete") << done.raw;
}

TEST_F(VerifiedSignUp, CodeMailsAreLimitedPerSignUp) {
    FapiClient desktop = newClient();
    const std::string path = "/v1/client/sign_ups/" +
                             signUp(desktop, "mails@example.com").body["response"]["id"].get<std::string>();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(desktop.call("POST", path + "/prepare_verification", {{"strategy", "email_code"}}).status,
                  200);
    }
    Reply refused = desktop.call("POST", path + "/prepare_verification", {{"strategy", "email_code"}});
    EXPECT_EQ(refused.status, 429);
    // Still three: the refused request mailed nothing.
    EXPECT_EQ(mailedCodes().size(), 3u);
}

// Switches on the new-client check and leaves sign-up verification at its default. The sign-up in
// the test mails no code, so at(0) there is the code of the sign-in.
class NewClientCheck : public StandInTest {
protected:
    void SetUp() override {
        identity::StandInSettings settings;
        settings.emailCodeOnNewClient = true;
        start(settings);
    }
};

TEST_F(NewClientCheck, AsksForACodeOnlyOnAClientTheUserNeverUsed) {
    FapiClient home = newClient();
    // Signing up here is what makes this client a known one for the user.
    ASSERT_EQ(signUp(home, "trust@example.com").status, 200);

    FapiClient laptop = newClient();
    Reply in = signIn(laptop, "trust@example.com");
    ASSERT_EQ(in.status, 200) << in.raw;
    EXPECT_EQ(in.body["response"]["status"], "needs_second_factor");
    EXPECT_TRUE(in.body["client"]["sessions"].empty());
    // A reference into the reply's JSON, so the reply must stay alive and unchanged while it is
    // used.
    const auto& factor = in.body["response"]["supported_second_factors"][0];
    EXPECT_EQ(factor["strategy"], "email_code");
    const std::string path = "/v1/client/sign_ins/" + in.body["response"]["id"].get<std::string>();

    ASSERT_EQ(laptop
                  .call("POST", path + "/prepare_second_factor",
                        {{"strategy", "email_code"}, {"email_address_id", factor["email_address_id"]}})
                  .status,
              200);
    Reply done = laptop.call("POST", path + "/attempt_second_factor",
                             {{"strategy", "email_code"}, {"code", mailedCodes().at(0)}});
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.body["response"]["status"], "complete");
    EXPECT_EQ(done.body["client"]["last_active_session_id"], done.body["response"]["created_session_id"]);

    // The home client already knows the user: after signing out, signing in completes at once.
    home.call("DELETE", "/v1/client/sessions");
    EXPECT_EQ(signIn(home, "trust@example.com").body["response"]["status"], "complete");
}

} // namespace
} // namespace lumiquill::server::testing
