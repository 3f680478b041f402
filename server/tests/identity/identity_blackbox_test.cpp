// The real lumiquill-server over HTTP: the identity stand-in as the desktop program uses it, and the
// authentication matrix of the REST API against tokens minted with the server's own key.
#include "identity/identity_setup.h"
#include "raw_connection.h"
#include "server_process.h"
#include "smtp_sink.h"
#include "token_forge.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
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
// user_locked) that every client on that address meets, also the owner's; once the lock ends the owner
// gets in.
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
    EXPECT_EQ(owner.post("/v1/client/sign_ins", right)->status, 403) << "locked for every client there";
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    const json in = bodyOf(owner.post("/v1/client/sign_ins", right));
    EXPECT_EQ(in["response"]["status"], "complete") << in.dump();
}

// A form POST to the identity routes from another loopback address, as a client on another machine
// sends it: the status and the JSON answer.
struct RawReply {
    int status = 0;
    json body;
};

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const auto& [name, value] : fields) {
        out += (out.empty() ? "" : "&") + name + "=";
        for (const unsigned char c : value) {
            if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    }
    return out;
}

RawReply postFrom(const ServerProcess& server, const std::string& fromAddress, const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& fields) {
    RawConnection connection(server.port(), fromAddress);
    const std::string body = formEncode(fields);
    connection.send("POST " + path +
                    "?_is_native=1 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string answer = connection.receive(std::chrono::seconds(30), false);
    RawReply reply;
    if (answer.rfind("HTTP/1.1 ", 0) == 0) {
        reply.status = std::stoi(answer.substr(9, 3));
    }
    const auto bodyAt = answer.find("\r\n\r\n");
    if (bodyAt != std::string::npos) {
        reply.body = json::parse(answer.substr(bodyAt + 4), nullptr, false);
    }
    return reply;
}

std::string errorCodeOf(const json& body) {
    return body.is_object() && body.contains("errors") ? body["errors"][0].value("code", "") : "";
}

// A stranger guessing the owner's password from another machine is slowed, then locked
// out of the account, while the owner, from their own address, signs in at once.
TEST(IdentityOverHttp, AStrangersWrongPasswordsLockOnlyTheStranger) {
    ServerProcess server;
    signUpUser(server, "owner@example.com", "the right password");
    const std::vector<std::pair<std::string, std::string>> wrong = {
        {"identifier", "owner@example.com"}, {"password", "a wrong guess"}, {"strategy", "password"}};
    std::vector<int> statuses;
    RawReply last;
    for (int i = 0; i < 11; ++i) {
        last = postFrom(server, "127.0.0.2", "/v1/client/sign_ins", wrong);
        statuses.push_back(last.status);
    }
    EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 5), std::vector<int>(5, 422));
    EXPECT_EQ(statuses[5], 429);
    EXPECT_EQ(statuses[10], 403);
    EXPECT_EQ(errorCodeOf(last.body), "user_locked");

    const httplib::Params right = {
        {"identifier", "owner@example.com"}, {"password", "the right password"}, {"strategy", "password"}};
    HttpFapiClient owner(server); // from 127.0.0.1
    owner.post("/v1/client");
    const json in = bodyOf(owner.post("/v1/client/sign_ins", right));
    EXPECT_EQ(in["response"]["status"], "complete") << in.dump();
    EXPECT_EQ(postFrom(server, "127.0.0.2", "/v1/client/sign_ins",
                       {{"identifier", "owner@example.com"},
                        {"password", "the right password"},
                        {"strategy", "password"}})
                  .status,
              403)
        << "the stranger's address stays locked out, even with the right password";
}

// ... but a guess spread over many machines meets the account-wide ceiling: a hundred wrong passwords
// within fifteen minutes lock the account for everyone, owner included, for the lock's time.
TEST(IdentityOverHttp, WrongPasswordsFromManyAddressesLockTheAccountForEveryone) {
    ServerProcess server({"--sign-in-lock-seconds", "3"});
    signUpUser(server, "owner@example.com", "the right password");
    std::vector<std::thread> machines;
    std::atomic<int> refusedAsWrong{0};
    for (int machine = 0; machine < 4; ++machine) {
        machines.emplace_back([&, machine] {
            for (int address = machine; address < 20; address += 4) {
                const std::string from = "127.0.1." + std::to_string(address + 1);
                for (int i = 0; i < 5; ++i) {
                    const RawReply reply = postFrom(server, from, "/v1/client/sign_ins",
                                                    {{"identifier", "owner@example.com"},
                                                     {"password", "guess " + std::to_string(i)},
                                                     {"strategy", "password"}});
                    refusedAsWrong += reply.status == 422 ? 1 : 0;
                }
            }
        });
    }
    for (auto& machine : machines) {
        machine.join();
    }
    EXPECT_EQ(refusedAsWrong, 100) << "five free guesses from each of twenty addresses";
    const httplib::Params right = {
        {"identifier", "owner@example.com"}, {"password", "the right password"}, {"strategy", "password"}};
    HttpFapiClient owner(server);
    owner.post("/v1/client");
    const auto locked = owner.post("/v1/client/sign_ins", right);
    EXPECT_EQ(locked->status, 403);
    EXPECT_EQ(errorCodeOf(bodyOf(locked)), "user_locked");
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    EXPECT_EQ(bodyOf(owner.post("/v1/client/sign_ins", right))["response"]["status"], "complete");
}

// Identifiers longer than any e-mail address (254 bytes) are refused before anything
// is counted or kept: 1,500 sign-ins with 100 KB identifiers leave the server's memory as it was (each
// used to keep an entry of its identifier's size, 150 MB in all).
TEST(IdentityOverHttp, OverlongIdentifiersAreRefusedAndKeepNothing) {
#ifdef LUMIQUILL_SANITIZED
    // The sanitizer holds freed memory back (256 MB by default) before reusing it: none here, so that
    // resident memory shows what is kept, not what was freed lately.
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string saved = options ? options : "";
    ::setenv("ASAN_OPTIONS", (saved + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
    ServerProcess server;
    ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
#else
    ServerProcess server;
#endif
    auto client = server.client();
    const httplib::Params longest = {{"identifier", std::string(242, 'a') + "@example.com"},
                                     {"password", "a guess"},
                                     {"strategy", "password"}};
    ASSERT_EQ(bodyOf(client->Post("/v1/client/sign_ins?_is_native=1", longest))["errors"][0]["code"],
              "form_identifier_not_found")
        << "254 bytes is still an address";
    const long before = statusKilobytes(server.pid(), "VmRSS");
    ASSERT_GT(before, 0);
    const std::string padding(100 * 1024, 'a');
    for (int i = 0; i < 1'500; ++i) {
        const std::string form =
            "identifier=" + std::to_string(i) + padding + "%40example.com&password=a+guess&strategy=password";
        const auto result =
            client->Post("/v1/client/sign_ins?_is_native=1", form, "application/x-www-form-urlencoded");
        ASSERT_TRUE(result) << i;
        ASSERT_EQ(result->status, 422) << result->body;
        const json body = json::parse(result->body, nullptr, false);
        ASSERT_EQ(errorCodeOf(body), "form_param_format_invalid") << result->body;
        ASSERT_EQ(body["errors"][0]["meta"]["param_name"], "identifier");
    }
    const long grown = statusKilobytes(server.pid(), "VmRSS") - before;
    EXPECT_LT(grown, 48 * 1024) << "resident memory grew by " << grown
                                << " kB (150 MB of identifiers were sent)";
}

// A code mail to a silent mail server stalls nobody. The request that asked for it
// answers at once, and meanwhile every other user's sign-in and token refresh answers at once too;
// the mail goes out when the mail server answers again.
TEST(IdentityOverHttp, ASilentMailServerStallsNoSignInOrTokenRefresh) {
    SmtpSink sink;
    ServerProcess server({"--smtp-url", sink.url()}); // sign-up verification on
    auto client = server.client();
    // Signs a user up through the mailed code.
    const auto signUp = [&](HttpFapiClient& desktop, const std::string& email) {
        desktop.post("/v1/client");
        const json up = bodyOf(
            desktop.post("/v1/client/sign_ups", {{"email_address", email}, {"password", "a good one"}}));
        return "/v1/client/sign_ups/" + up["response"]["id"].get<std::string>();
    };
    HttpFapiClient owner(server);
    const std::string ownerPath = signUp(owner, "owner@example.com");
    owner.post(ownerPath + "/prepare_verification", {{"strategy", "email_code"}});
    ASSERT_TRUE(sink.waitForMessages(1, std::chrono::seconds(10)));
    const std::string data = sink.messages().at(0).data;
    const std::string code = data.substr(data.find("code is ") + 8, 6);
    const json done =
        bodyOf(owner.post(ownerPath + "/attempt_verification", {{"strategy", "email_code"}, {"code", code}}));
    ASSERT_EQ(done["response"]["status"], "complete") << done.dump();
    const std::string sessionId = done["response"]["created_session_id"];

    sink.holdConnections(true);
    HttpFapiClient newcomer(server);
    const std::string newcomerPath = signUp(newcomer, "newcomer@example.com");
    auto start = std::chrono::steady_clock::now();
    std::thread asking([&] {
        newcomer.post(newcomerPath + "/prepare_verification", {{"strategy", "email_code"}});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the mail is under way
    for (int probe = 0; probe < 3; ++probe) {
        const auto probeStart = std::chrono::steady_clock::now();
        const json token = bodyOf(owner.post("/v1/client/sessions/" + sessionId + "/tokens"));
        EXPECT_EQ(token["object"], "token") << token.dump();
        HttpFapiClient other(server);
        EXPECT_EQ(bodyOf(other.post("/v1/client"))["response"]["object"], "client");
        EXPECT_LT(std::chrono::steady_clock::now() - probeStart, std::chrono::seconds(1))
            << "probe " << probe;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    asking.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
        << "the request for the code answered without waiting for the mail server";
    sink.holdConnections(false);
    ASSERT_TRUE(sink.waitForMessages(2, std::chrono::seconds(10))) << "sent once the mail server answered";
    EXPECT_EQ(sink.messages().at(1).rcptTo, std::vector<std::string>{"newcomer@example.com"});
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
