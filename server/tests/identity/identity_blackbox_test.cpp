// The real lumiquill-server over HTTP: the identity stand-in as the desktop program uses it, and the
// authentication matrix of the REST API against tokens minted with the server's own key.
#include "identity/identity_setup.h"
#include "server_process.h"
#include "token_forge.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace lumiquill::server::testing {
namespace {

using nlohmann::json;

// A desktop identity client over HTTP: sends and keeps the rotating client token.
class HttpFapiClient {
public:
    explicit HttpFapiClient(const ServerProcess& server)
        : http_(server.client()) {}

    std::string token;

    httplib::Result post(const std::string& path, const httplib::Params& form = {}) {
        return keep(http_->Post(withNative(path).c_str(), headers(), form));
    }
    httplib::Result get(const std::string& path) {
        return keep(http_->Get(withNative(path).c_str(), headers()));
    }
    httplib::Result del(const std::string& path) {
        return keep(http_->Delete(withNative(path).c_str(), headers()));
    }
    httplib::Result upload(const std::string& path, const std::string& bytes) {
        httplib::MultipartFormDataItems items{{"file", bytes, "me.png", "image/png"}};
        return keep(http_->Post(withNative(path).c_str(), headers(), items));
    }

private:
    static std::string withNative(const std::string& path) {
        return path + (path.find('?') == std::string::npos ? "?" : "&") + "_is_native=1";
    }
    httplib::Headers headers() const {
        httplib::Headers h{{"Accept", "application/json"}, {"Clerk-API-Version", "2026-05-12"}};
        if (!token.empty()) {
            h.emplace("Authorization", token);
        }
        return h;
    }
    httplib::Result keep(httplib::Result result) {
        if (result && result->has_header("Authorization")) {
            token = result->get_header_value("Authorization");
        }
        return result;
    }
    std::unique_ptr<httplib::Client> http_;
};

json bodyOf(const httplib::Result& result) {
    EXPECT_TRUE(result) << "no answer";
    return result ? json::parse(result->body, nullptr, false) : json();
}

int apiStatus(const ServerProcess& server, const std::string& authorization) {
    httplib::Headers headers;
    if (!authorization.empty()) {
        headers.emplace("Authorization", authorization);
    }
    auto result = server.client()->Get("/api/v1/usage-limits/daily", headers);
    return result ? result->status : -1;
}

// Guessing one account's password: five wrong answers, then back-off (429) and a lock (403
// user_locked) that every client meets, also the owner; once the lock ends the owner gets in.
TEST(IdentityOverHttp, RepeatedWrongPasswordsBackOffThenLockForAWhile) {
    ServerProcess server({"--sign-in-lock-seconds", "3"});
    signUpUser(server, "owner@example.com", "the right password");
    HttpFapiClient attacker(server);
    attacker.post("/v1/client");
    const httplib::Params wrong = {
        {"identifier", "owner@example.com"}, {"password", "a wrong guess"}, {"strategy", "password"}};
    std::vector<int> statuses;
    json lastBody;
    std::string retryAfter;
    for (int i = 0; i < 11; ++i) {
        const auto result = attacker.post("/v1/client/sign_ins", wrong);
        statuses.push_back(result ? result->status : -1);
        lastBody = bodyOf(result);
        retryAfter = result ? result->get_header_value("Retry-After") : "";
    }
    EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 5), std::vector<int>(5, 422));
    EXPECT_EQ(statuses[5], 429);
    EXPECT_EQ(statuses[10], 403);
    EXPECT_EQ(lastBody["errors"][0]["code"], "user_locked");
    EXPECT_FALSE(retryAfter.empty());

    const httplib::Params right = {
        {"identifier", "owner@example.com"}, {"password", "the right password"}, {"strategy", "password"}};
    HttpFapiClient owner(server);
    owner.post("/v1/client");
    EXPECT_EQ(owner.post("/v1/client/sign_ins", right)->status, 403) << "locked for every client";
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    const json in = bodyOf(owner.post("/v1/client/sign_ins", right));
    EXPECT_EQ(in["response"]["status"], "complete") << in.dump();
}

// Sixteen sign-ins at once, each costing a password hash: hashing is bounded and runs off the I/O
// threads, so /health keeps answering within a second meanwhile.
TEST(IdentityOverHttp, ParallelSignInsDoNotStallHealth) {
    ServerProcess server;
    std::vector<std::thread> guessers;
    for (int i = 0; i < 16; ++i) {
        guessers.emplace_back([&server, i] {
            HttpFapiClient guesser(server);
            guesser.post("/v1/client");
            // One each: twenty failures from one source would slow it down before hashing.
            guesser.post("/v1/client/sign_ins",
                         {{"identifier", "nobody" + std::to_string(i) + "@example.com"},
                          {"password", "a guess"},
                          {"strategy", "password"}});
        });
    }
    for (int probe = 0; probe < 3; ++probe) {
        const auto start = std::chrono::steady_clock::now();
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(1);
        const auto health = client.Get("/health");
        EXPECT_TRUE(health && health->status == 200) << "probe " << probe;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "probe " << probe;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (auto& guesser : guessers) {
        guesser.join();
    }
}

// Deleting the account removes the stand-in's user with its clients, sessions and profile image, and
// says so, while the day's usage stays counted (deleting does not renew the allowances).
TEST(IdentityOverHttp, AccountDeletionRemovesTheUserAndRefusesItsTokens) {
    ServerProcess server;
    const SignedUpUser user = signUpUser(server, "leaving@example.com", "a good password");
    const httplib::Headers bearer = {{"Authorization", "Bearer " + user.sessionToken}};
    auto client = server.client();
    ASSERT_EQ(client
                  ->Post("/api/v1/highlights", bearer,
                         R"({"content":"x","createdDate":"2024-03-05T12:00:00"})", "application/json")
                  ->status,
              201);
    HttpFapiClient desktop(server);
    desktop.token = user.clientToken;
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    const json image =
        bodyOf(desktop.upload("/v1/me/profile_image?_clerk_session_id=" + user.sessionId, png));
    const std::string imagePath =
        image["response"]["public_url"].get<std::string>().substr(server.baseUrl().size());
    ASSERT_EQ(client->Get(imagePath.c_str())->status, 200);

    const auto deleted = client->Delete("/api/v1/account", bearer);
    ASSERT_EQ(deleted->status, 200);
    EXPECT_EQ(json::parse(deleted->body), (json{{"identityAccountDeleted", true}}));
    EXPECT_EQ(client->Get("/api/v1/usage-limits/daily", bearer)->status, 401)
        << "the deleted account's unexpired token is refused";
    EXPECT_EQ(client->Post("/api/v1/highlights", bearer, R"({"content":"y"})", "application/json")->status,
              401)
        << "nothing can be written into the deleted account";
    EXPECT_EQ(client->Get(imagePath.c_str())->status, 404) << "the profile image is gone";
    EXPECT_EQ(desktop.post("/v1/client/sessions/" + user.sessionId + "/tokens")->status, 401)
        << "the session is gone";

    EXPECT_TRUE(bodyOf(desktop.get("/v1/client"))["response"].is_null()) << "the client is gone";
    desktop.token.clear();
    desktop.post("/v1/client");
    const auto again = desktop.post(
        "/v1/client/sign_ins",
        {{"identifier", "leaving@example.com"}, {"password", "a good password"}, {"strategy", "password"}});
    EXPECT_EQ(bodyOf(again)["errors"][0]["code"], "form_identifier_not_found");
}

TEST(IdentityOverHttp, DesktopSignInJourney) {
    ServerProcess server;
    HttpFapiClient desktop(server);
    ASSERT_EQ(bodyOf(desktop.post("/v1/client"))["response"]["object"], "client");
    const std::string firstClientToken = desktop.token;
    ASSERT_FALSE(firstClientToken.empty());

    json up = bodyOf(desktop.post("/v1/client/sign_ups",
                                  {{"email_address", "journey@example.com"}, {"password", "correct horse"}}));
    ASSERT_EQ(up["response"]["status"], "complete") << up.dump();
    EXPECT_NE(desktop.token, firstClientToken); // rotated on sign-in
    const std::string aliceSession = up["response"]["created_session_id"];

    HttpFapiClient other(server);
    other.post("/v1/client");
    bodyOf(other.post("/v1/client/sign_ups",
                      {{"email_address", "second@example.com"}, {"password", "second pw!"}}));

    // Wrong password and unknown e-mail, in the identity service's error envelope.
    auto wrong = desktop.post(
        "/v1/client/sign_ins",
        {{"identifier", "second@example.com"}, {"password", "not it at all"}, {"strategy", "password"}});
    EXPECT_EQ(wrong->status, 422);
    EXPECT_EQ(bodyOf(wrong)["errors"][0]["code"], "form_password_incorrect");
    EXPECT_EQ(bodyOf(wrong)["errors"][0]["meta"]["param_name"], "password");
    auto unknown = desktop.post(
        "/v1/client/sign_ins",
        {{"identifier", "nobody@example.com"}, {"password", "correct horse"}, {"strategy", "password"}});
    EXPECT_EQ(bodyOf(unknown)["errors"][0]["code"], "form_identifier_not_found");

    // A second account on the same client becomes the active session.
    json in = bodyOf(desktop.post(
        "/v1/client/sign_ins",
        {{"identifier", "second@example.com"}, {"password", "second pw!"}, {"strategy", "password"}}));
    ASSERT_EQ(in["response"]["status"], "complete") << in.dump();
    const std::string bobSession = in["response"]["created_session_id"];
    EXPECT_EQ(in["client"]["last_active_session_id"], bobSession);
    EXPECT_EQ(in["client"]["sessions"].size(), 2u);

    // Session tokens refresh and open the REST API.
    for (int round = 0; round < 2; ++round) {
        json token = bodyOf(
            desktop.post("/v1/client/sessions/" + aliceSession + "/tokens", {{"organization_id", ""}}));
        ASSERT_EQ(token["object"], "token");
        EXPECT_EQ(apiStatus(server, "Bearer " + token["jwt"].get<std::string>()), 200);
    }
    json touched = bodyOf(
        desktop.post("/v1/client/sessions/" + aliceSession + "/touch", {{"intent", "select_session"}}));
    EXPECT_EQ(touched["client"]["last_active_session_id"], aliceSession);

    // Profile image, served back publicly.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    json image = bodyOf(desktop.upload("/v1/me/profile_image?_clerk_session_id=" + aliceSession, png));
    const std::string url = image["response"]["public_url"];
    ASSERT_EQ(url.rfind(server.baseUrl(), 0), 0u) << image.dump();
    auto served = server.client()->Get(url.substr(server.baseUrl().size()).c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(served->body, png);

    // Removing one session leaves the other; signing out of all keeps the client.
    json removed = bodyOf(desktop.post("/v1/client/sessions/" + aliceSession + "/remove"));
    EXPECT_EQ(removed["client"]["last_active_session_id"], bobSession);
    EXPECT_EQ(desktop.post("/v1/client/sessions/" + aliceSession + "/tokens")->status, 401);
    json out = bodyOf(desktop.del("/v1/client/sessions"));
    EXPECT_TRUE(out["response"]["sessions"].empty());
    EXPECT_EQ(bodyOf(desktop.get("/v1/client"))["response"]["id"], out["response"]["id"]);

    HttpFapiClient stale(server);
    stale.token = firstClientToken; // two rotations ago
    EXPECT_TRUE(bodyOf(stale.get("/v1/client"))["response"].is_null());
}

// --- the authentication matrix -------------------------------------------------------------------

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Minted {
    std::string name;
    std::string authorization;
    int status;
};

std::vector<Minted> matrix(const ServerProcess& server, const std::string& userId) {
    auto key = auth::RsaKey::fromPrivatePem(readFile(server.dataDir() / "identity-signing-key.pem"));
    if (!key) {
        ADD_FAILURE() << "the server's signing key was not found in its data folder";
        return {};
    }
    const auth::RsaKey stranger = auth::RsaKey::generate(2048);
    const std::string kid = key->fingerprintKid();
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const json header = {{"alg", "RS256"}, {"kid", kid}, {"typ", "JWT"}};
    const json claims = {
        {"sub", userId}, {"iss", server.baseUrl()}, {"iat", now}, {"nbf", now - 5}, {"exp", now + 60}};
    auto with = [&](const char* name, const json& value) {
        json c = claims;
        c[name] = value;
        return c;
    };
    auto bearer = [](const std::string& token) { return "Bearer " + token; };
    return {
        {"no_header", "", 401},
        {"bearer_invalid", "Bearer invalid", 401},
        {"malformed", bearer("abc.def"), 401},
        {"basic_scheme", "Basic " + rsaToken(header, claims, *key), 401},
        {"alg_none", bearer(unsignedToken({{"alg", "none"}, {"typ", "JWT"}}, claims)), 401},
        {"alg_hs256", bearer(hmacToken({{"alg", "HS256"}, {"kid", kid}}, claims, key->publicPem())), 401},
        {"bad_signature", bearer(rsaToken(header, claims, stranger)), 401},
        {"unknown_kid", bearer(rsaToken({{"alg", "RS256"}, {"kid", "ins_unknown"}}, claims, stranger)), 401},
        {"expired", bearer(rsaToken(header, with("exp", now - 120), *key)), 401},
        {"not_yet_valid", bearer(rsaToken(header, with("nbf", now + 120), *key)), 401},
        {"wrong_issuer", bearer(rsaToken(header, with("iss", "https://elsewhere.example"), *key)), 401},
        {"good", bearer(rsaToken(header, claims, *key)), 200},
    };
}

TEST(IdentityOverHttp, OnlyAValidSessionTokenOpensTheApi) {
    ServerProcess server;
    const SignedUpUser user = signUpUser(server, "matrix@example.com");
    for (const auto& minted : matrix(server, user.userId)) {
        EXPECT_EQ(apiStatus(server, minted.authorization), minted.status) << minted.name;
    }
    EXPECT_EQ(apiStatus(server, "Bearer " + user.sessionToken), 200) << "a token from the stand-in itself";
}

// Hosted mode, pointed at this server as if it were the identity service: the verifier fetches the
// JWKS over HTTP with libcurl, or reads the key from a PEM file.
TEST(IdentityOverHttp, HostedVerifierFindsKeysByJwksUrlOrPemFile) {
    ServerProcess server;
    const SignedUpUser user = signUpUser(server, "hosted@example.com");

    identity::HostedIdentityConfig byUrl;
    byUrl.issuer = server.baseUrl();
    byUrl.jwksUrl = server.baseUrl() + "/.well-known/jwks.json";
    auto verifier = identity::createHostedVerifier(byUrl);
    auto principal = verifier->verify("Bearer " + user.sessionToken);
    ASSERT_TRUE(principal);
    EXPECT_EQ(principal->userId, user.userId);
    EXPECT_EQ(principal->sessionId, user.sessionId);

    byUrl.issuer = "https://someone-else.example";
    EXPECT_FALSE(identity::createHostedVerifier(byUrl)->verify("Bearer " + user.sessionToken));

    auto key = auth::RsaKey::fromPrivatePem(readFile(server.dataDir() / "identity-signing-key.pem"));
    ASSERT_TRUE(key);
    const auto pemFile = server.dataDir() / "public-key-for-test.pem";
    std::ofstream(pemFile) << key->publicPem();
    identity::HostedIdentityConfig byPem;
    byPem.issuer = server.baseUrl();
    byPem.publicKeyPemFile = pemFile;
    EXPECT_TRUE(identity::createHostedVerifier(byPem)->verify("Bearer " + user.sessionToken));

    byPem.jwksUrl = byUrl.jwksUrl; // both at once is a configuration error
    EXPECT_THROW(identity::createHostedVerifier(byPem), std::runtime_error);
}

} // namespace
} // namespace lumiquill::server::testing
