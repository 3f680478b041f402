// Error answers of sign-in and sign-up in the identity service's envelope, as one table.
#include "identity/sqlite_identity_store.h"
#include "standin_fixture.h"

namespace lumiquill::server::testing {
namespace {

// Checks the error answers of sign-in and sign-up by sending a form and comparing status, code and
// parameter name with a table row. ErrorCase rows post to the path that creates an attempt;
// StepCase rows first bring an attempt to a given state and then post one step to it. Both tables
// feed parameterised tests, so a new case needs a row and no new test body. The tests after them
// cover what a row cannot hold: characters against bytes, a service with other settings, and a
// store that fails to write.
struct ErrorCase {
    // Also becomes the last part of the test's name, so it must be unique in its table and made of
    // letters, digits and underscores.
    const char* name;
    const char* path;
    std::multimap<std::string, std::string> form;
    int status;
    const char* code;
    // The form field the error points at; an error about the state of an attempt, not about a
    // field, has an empty string here.
    const char* param;
};

// GoogleTest finds this overload by the argument's type, so it must stay in the namespace of
// ErrorCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class FormErrors : public StandInTest, public ::testing::WithParamInterface<ErrorCase> {};

// Runs once per row, each time with a fresh fixture, so no row sees users or attempts left by
// another.
TEST_P(FormErrors, AnswerTheDocumentedCode) {
    // Every row gets this user, though just some need it: wrong_password must find an account, and
    // email_taken must collide with one. It signs up on a client of its own, so the client under
    // test starts without a session.
    FapiClient existing = newClient();
    ASSERT_EQ(signUp(existing, "taken@example.com").status, 200);
    FapiClient desktop = newClient();
    Reply reply = desktop.call("POST", GetParam().path, GetParam().form);
    EXPECT_EQ(reply.status, GetParam().status) << reply.raw;
    // Stops here if the envelope is absent, since the checks below index into it.
    ASSERT_TRUE(reply.body.contains("errors")) << reply.raw;
    EXPECT_EQ(reply.errorCode(), GetParam().code);
    EXPECT_EQ(reply.errorParam(), GetParam().param);
    EXPECT_FALSE(reply.body["errors"][0]["long_message"].get<std::string>().empty());
    EXPECT_TRUE(reply.body["clerk_trace_id"].is_string());
}

// Each row breaks one thing and keeps the rest plausible, so that the expected error is the one
// met first. In email_taken the address differs from the stored one in case alone, so the
// comparison must ignore case. The password seven77 has seven characters, one short of the eight
// that are accepted. In the UTF-8 rows, 0xC3 must be followed by a continuation byte, which 0x28
// is not, and ED A0 80 would encode a surrogate, which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    SignInAndSignUp, FormErrors,
    ::testing::Values(
        ErrorCase{
            "wrong_password",
            "/v1/client/sign_ins",
            {{"identifier", "taken@example.com"}, {"password", "wrong password"}, {"strategy", "password"}},
            422,
            "form_password_incorrect",
            "password"},
        ErrorCase{
            "unknown_email",
            "/v1/client/sign_ins",
            {{"identifier", "nobody@example.com"}, {"password", "correct horse"}, {"strategy", "password"}},
            422,
            "form_identifier_not_found",
            "identifier"},
        ErrorCase{"invalid_utf8_sign_up",
                  "/v1/client/sign_ups",
                  {{"email_address", "bad\xC3\x28@example.com"}, {"password", "correct horse"}},
                  422,
                  "form_param_format_invalid",
                  "email_address"},
        ErrorCase{"invalid_utf8_password",
                  "/v1/client/sign_ins",
                  {{"identifier", "taken@example.com"}, {"password", "\xED\xA0\x80 surrogate"}},
                  422,
                  "form_param_format_invalid",
                  "password"},
        ErrorCase{"missing_identifier",
                  "/v1/client/sign_ins",
                  {{"password", "x"}},
                  422,
                  "form_param_missing",
                  "identifier"},
        ErrorCase{"sign_in_other_strategy",
                  "/v1/client/sign_ins",
                  {{"identifier", "taken@example.com"}, {"strategy", "oauth_google"}},
                  422,
                  "form_param_value_invalid",
                  "strategy"},
        ErrorCase{"password_strategy_without_password",
                  "/v1/client/sign_ins",
                  {{"identifier", "taken@example.com"}, {"strategy", "password"}},
                  422,
                  "form_param_missing",
                  "password"},
        ErrorCase{"email_taken",
                  "/v1/client/sign_ups",
                  {{"email_address", "TAKEN@example.com"}, {"password", "long enough"}},
                  422,
                  "form_identifier_exists",
                  "email_address"},
        ErrorCase{"password_too_short",
                  "/v1/client/sign_ups",
                  {{"email_address", "new@example.com"}, {"password", "seven77"}},
                  422,
                  "form_password_length_too_short",
                  "password"},
        ErrorCase{"email_with_header_injection",
                  "/v1/client/sign_ups",
                  {{"email_address", "a@example.com\r\nBcc: x@evil.example"}, {"password", "long enough"}},
                  422,
                  "form_param_format_invalid",
                  "email_address"},
        ErrorCase{"email_without_domain",
                  "/v1/client/sign_ups",
                  {{"email_address", "someone@"}, {"password", "long enough"}},
                  422,
                  "form_param_format_invalid",
                  "email_address"},
        ErrorCase{"missing_password",
                  "/v1/client/sign_ups",
                  {{"email_address", "new@example.com"}},
                  422,
                  "form_param_missing",
                  "password"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The factor and verification steps refuse a strategy they do not take, and a step the attempt is not at.
enum class Attempt {
    SignInAwaitingPassword, // created with the identifier only
    // Reached with the password in the first request, so no factor is left to attempt.
    SignInComplete,
    SignUpComplete, // no verification asked: complete and verified at once
};

// A row names the state to reach, then the step to post: the step is appended to the attempt's
// path after its id, so it starts with a slash.
struct StepCase {
    const char* name;
    Attempt attempt;
    const char* step;
    std::multimap<std::string, std::string> form;
    int status;
    const char* code;
    const char* param;
};

// A separate overload, as StepCase shares no base with ErrorCase.
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class StepErrors : public StandInTest, public ::testing::WithParamInterface<StepCase> {};

// Builds the attempt through the same public calls a client would make, then posts the step. The
// id comes from the first reply, so rows cannot hold whole paths.
TEST_P(StepErrors, AnswerTheDocumentedCode) {
    FapiClient desktop = newClient();
    const StepCase& c = GetParam();
    Reply started;
    std::string path;
    if (c.attempt == Attempt::SignUpComplete) {
        started = signUp(desktop, "step@example.com");
        path = "/v1/client/sign_ups/";
    } else {
        // The user signs up on another client, so the one under test begins its sign-in without a
        // session from that sign-up.
        FapiClient other = newClient();
        ASSERT_EQ(signUp(other, "step@example.com").status, 200);
        // Leaving out the password stops the attempt before its first factor; signIn carries it
        // through to complete.
        started = c.attempt == Attempt::SignInComplete
                      ? signIn(desktop, "step@example.com")
                      : desktop.call("POST", "/v1/client/sign_ins", {{"identifier", "step@example.com"}});
        path = "/v1/client/sign_ins/";
    }
    // The id is read from this reply next, so a failed start ends the test here with the raw
    // answer instead of a JSON error.
    ASSERT_EQ(started.status, 200) << started.raw;
    Reply reply =
        desktop.call("POST", path + started.body["response"]["id"].get<std::string>() + c.step, c.form);
    EXPECT_EQ(reply.status, c.status) << reply.raw;
    ASSERT_TRUE(reply.body.contains("errors")) << reply.raw;
    EXPECT_EQ(reply.errorCode(), c.code);
    EXPECT_EQ(reply.errorParam(), c.param);
}

// A wrong strategy gives 422 and names the field; a step the attempt is not at gives 400 and names
// none. The rows also fix the order of the two checks: second_factor_other_strategy and
// verification_other_strategy break both rules at once and must get the strategy error. A first
// factor sent without a strategy counts as a wrong value, not as a missing field.
INSTANTIATE_TEST_SUITE_P(FactorsAndVerification, StepErrors,
                         ::testing::Values(StepCase{"first_factor_other_strategy",
                                                    Attempt::SignInAwaitingPassword,
                                                    "/attempt_first_factor",
                                                    {{"strategy", "email_code"},
                                                     {"password", "correct horse"}},
                                                    422,
                                                    "form_param_value_invalid",
                                                    "strategy"},
                                           StepCase{"first_factor_no_strategy",
                                                    Attempt::SignInAwaitingPassword,
                                                    "/attempt_first_factor",
                                                    {{"password", "correct horse"}},
                                                    422,
                                                    "form_param_value_invalid",
                                                    "strategy"},
                                           StepCase{"first_factor_again",
                                                    Attempt::SignInComplete,
                                                    "/attempt_first_factor",
                                                    {{"strategy", "password"}, {"password", "correct horse"}},
                                                    400,
                                                    "verification_already_verified",
                                                    ""},
                                           StepCase{"second_factor_prepared_too_early",
                                                    Attempt::SignInAwaitingPassword,
                                                    "/prepare_second_factor",
                                                    {{"strategy", "email_code"}},
                                                    400,
                                                    "sign_in_no_second_factor",
                                                    ""},
                                           StepCase{"second_factor_other_strategy",
                                                    Attempt::SignInAwaitingPassword,
                                                    "/attempt_second_factor",
                                                    {{"strategy", "password"}, {"code", "123456"}},
                                                    422,
                                                    "form_param_value_invalid",
                                                    "strategy"},
                                           StepCase{"second_factor_not_needed",
                                                    Attempt::SignInComplete,
                                                    "/attempt_second_factor",
                                                    {{"strategy", "email_code"}, {"code", "123456"}},
                                                    400,
                                                    "sign_in_no_second_factor",
                                                    ""},
                                           StepCase{"verification_other_strategy",
                                                    Attempt::SignUpComplete,
                                                    "/prepare_verification",
                                                    {{"strategy", "phone_code"}},
                                                    422,
                                                    "form_param_value_invalid",
                                                    "strategy"},
                                           StepCase{"verification_prepared_when_verified",
                                                    Attempt::SignUpComplete,
                                                    "/prepare_verification",
                                                    {{"strategy", "email_code"}},
                                                    400,
                                                    "verification_already_verified",
                                                    ""},
                                           StepCase{"verification_attempted_when_verified",
                                                    Attempt::SignUpComplete,
                                                    "/attempt_verification",
                                                    {{"strategy", "email_code"}, {"code", "123456"}},
                                                    400,
                                                    "verification_already_verified",
                                                    ""}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each é takes two bytes in UTF-8. Seven of them make 14 bytes, which a byte count would let past
// a minimum of eight, so the first sign-up tells the two ways of counting apart.
TEST_F(StandInTest, PasswordLengthCountsCharactersNotBytes) {
    FapiClient desktop = newClient();
    EXPECT_EQ(signUp(desktop, "u@example.com", "ééééééé").status, 422);  // 7 characters, 14 bytes
    // Uses the same address again, which works because the refused sign-up left no user behind.
    EXPECT_EQ(signUp(desktop, "u@example.com", "éééééééé").status, 200); // 8 characters
}

// Builds a second service by hand, because the setting must be given at creation and the fixture's
// own service does not have it.
TEST_F(StandInTest, SingleSessionModeRefusesASecondSession) {
    identity::StandInSettings settings;
    settings.singleSessionMode = true;
    // Keeps the password hashing of the sign-ups cheap, as the test does not depend on its
    // strength.
    settings.passwordHashCost = identity::PasswordHashCost::Minimum;
    // Declared before the service that keeps its data there, so the directory is removed after the
    // service is gone.
    TempDir other;
    auto single = identity::createEmbeddedIdentity(other.path(), kPublicUrl, settings);
    RecordingRouter singleRouter;
    identity::registerIdentityRoutes(singleRouter, *single.standIn);
    FapiClient desktop(singleRouter);
    // This client is bound to the local router, so it asks for its client record itself before
    // signing up.
    desktop.call("POST", "/v1/client");
    ASSERT_EQ(signUp(desktop, "a@example.com").status, 200);
    // A different address, so the refusal can come from the session the first sign-up opened and
    // not from a taken address.
    Reply second = signUp(desktop, "b@example.com");
    EXPECT_EQ(second.status, 400);
    EXPECT_EQ(second.errorCode(), "session_exists");
}

} // namespace
} // namespace lumiquill::server::testing

namespace lumiquill::server::testing {
namespace {

// A store whose disk is full: every client write fails.
class FullDiskStore : public identity::SqliteIdentityStore {
public:
    using SqliteIdentityStore::SqliteIdentityStore;
    // Throws a plain runtime_error, not an error made for a form or a state, so it has to reach
    // the handling of unexpected exceptions. The rest of the store is inherited and works on a
    // real file.
    void saveClient(const identity::ClientRecord&) override { throw std::runtime_error("disk I/O error"); }
};

// Wires the service from its parts instead of using the fixture, since the failing store has to be
// passed to the constructor.
TEST(StandInFailures, UnexpectedErrorsBecomeA500InTheIdentityEnvelope) {
    TempDir dir;
    auto store = std::make_shared<FullDiskStore>(dir.path() / "identity.sqlite3");
    auto standIn = std::make_shared<identity::IdentityStandIn>(store, auth::RsaKey::generate(2048),
                                                               kPublicUrl, identity::StandInSettings{});
    RecordingRouter router;
    identity::registerIdentityRoutes(router, *standIn);
    FapiClient desktop(router);
    // Creating a client has to save it, so this one request is enough to meet the failing write.
    Reply reply = desktop.call("POST", "/v1/client");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.errorCode(), "internal_clerk_error");
    // No token may reach the caller for a client that was never stored.
    EXPECT_TRUE(desktop.token.empty());
}

} // namespace
} // namespace lumiquill::server::testing
