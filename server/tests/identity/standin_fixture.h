/*
 * Runs the whole identity service inside a test. The fixture builds it on a temporary folder,
 * registers its routes on an in-memory router, and lets tests talk to it through FapiClient
 * objects that each carry their own client token. Replies come back as JSON; the JWTs in them can
 * be put to the verifier or merely decoded, and mailed codes are read from files in the folder.
 * start() must run before a helper is used, which SetUp sees to.
 */
#pragma once
// A stand-in on a temporary data folder, its routes, and helpers for the common steps.

#include "auth/jwt.h"
#include "fapi_harness.h"
#include "identity/identity_settings.h"
#include "identity/identity_setup.h"
#include "identity/identity_standin.h"

#include <fstream>
#include <sstream>

namespace lumiquill::server::testing {

inline const std::string kPublicUrl = "http://127.0.0.1:8080";

class StandInTest : public ::testing::Test {
protected:
    void start(identity::StandInSettings settings = {}) {
        // Overrides whatever the caller passed, so sign-ups and sign-ins in tests spend little
        // time hashing.
        settings.passwordHashCost = identity::PasswordHashCost::Minimum;
        identity = identity::createEmbeddedIdentity(dir.path(), kPublicUrl, settings);
        identity::registerIdentityRoutes(router, *identity.standIn);
    }
    void SetUp() override { start(); }

    FapiClient newClient() {
        FapiClient client(router);
        // EXPECT, not ASSERT: ASSERT returns void and would not compile in a function that returns
        // a client.
        EXPECT_EQ(client.call("POST", "/v1/client").status, 200);
        return client;
    }
    Reply signUp(FapiClient& client, const std::string& email,
                 const std::string& password = "correct horse") {
        return client.call("POST", "/v1/client/sign_ups", {{"email_address", email}, {"password", password}});
    }
    Reply signIn(FapiClient& client, const std::string& email,
                 const std::string& password = "correct horse") {
        return client.call("POST", "/v1/client/sign_ins",
                           {{"identifier", email}, {"password", password}, {"strategy", "password"}});
    }
    Reply sessionToken(FapiClient& client, const std::string& sessionId) {
        return client.call("POST", "/v1/client/sessions/" + sessionId + "/tokens", {{"organization_id", ""}});
    }
    // The user id the REST API would see for a token, or "" when it refuses the token.
    std::string apiUser(const std::string& jwt) const {
        auto principal = identity.verifier->verify("Bearer " + jwt);
        return principal ? principal->userId : std::string();
    }
    static nlohmann::json claimsOf(const std::string& jwt) {
        // Only decodes, without asking the verifier; a token that cannot be split or decoded gives
        // JSON null.
        auto jws = auth::splitCompactJws(jwt);
        return jws ? auth::decodePayload(*jws).value_or(nullptr) : nullptr;
    }
    // The codes mailed so far, oldest first (once the stand-in's mail queue has handed them over).
    std::vector<std::string> mailedCodes() const {
        identity.standIn->flushCodeMails();
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(dir.path() / "mail-outbox")) {
            for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "mail-outbox")) {
                files.push_back(entry.path());
            }
        }
        // Directory iteration has no defined order; sorting by name restores the sending order.
        std::sort(files.begin(), files.end());
        std::vector<std::string> codes;
        for (const auto& file : files) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            const auto at = text.str().find("code is ");
            // "code is " has 8 characters, so in "Your code is 123456" the match at 5 gives the
            // six digits from 13.
            codes.push_back(at == std::string::npos ? "" : text.str().substr(at + 8, 6));
        }
        return codes;
    }

    // Declared first and so destroyed last, after the identity that works in this folder.
    TempDir dir;
    identity::EmbeddedIdentity identity;
    RecordingRouter router;
};

} // namespace lumiquill::server::testing
