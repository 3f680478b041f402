#pragma once
// The identity stand-in: the subset of the identity service's native Frontend API that the desktop
// program uses, answered with the same envelopes, object shapes and error codes. Each endpoint
// method takes the plain request and answers the response; errors leave as FapiError.

#include "auth/clock.h"
#include "auth/rsa_key.h"
#include "http/http_types.h"
#include "identity/client_tokens.h"
#include "identity/code_mailer.h"
#include "identity/hash_slots.h"
#include "identity/identity_settings.h"
#include "identity/identity_store.h"
#include "identity/password_hasher.h"
#include "identity/sign_in_throttle.h"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace lumiquill::server::identity {

class IdentityStandIn : public std::enable_shared_from_this<IdentityStandIn> {
public:
    IdentityStandIn(std::shared_ptr<IdentityStore> store, auth::RsaKey signingKey, std::string publicUrl,
                    StandInSettings settings, auth::Clock clock = auth::systemClock());

    const std::string& issuer() const { return publicUrl_; }
    const std::string& keyId() const { return kid_; }
    const auth::RsaKey& signingKey() const { return key_; }

    // GET /v1/environment, GET /.well-known/jwks.json
    HttpResponse environment(const HttpRequest& request) const;
    HttpResponse jwks(const HttpRequest& request) const;
    // POST, GET, DELETE /v1/client
    HttpResponse createClient(const HttpRequest& request);
    HttpResponse getClient(const HttpRequest& request);
    HttpResponse endClient(const HttpRequest& request);
    // POST /v1/client/sign_ins and its factor steps
    HttpResponse createSignIn(const HttpRequest& request);
    HttpResponse attemptFirstFactor(const HttpRequest& request);
    HttpResponse prepareSecondFactor(const HttpRequest& request);
    HttpResponse attemptSecondFactor(const HttpRequest& request);
    // POST /v1/client/sign_ups and its e-mail verification
    HttpResponse createSignUp(const HttpRequest& request);
    HttpResponse prepareVerification(const HttpRequest& request);
    HttpResponse attemptVerification(const HttpRequest& request);
    // /v1/client/sessions...
    HttpResponse sessionToken(const HttpRequest& request);
    HttpResponse touchSession(const HttpRequest& request);
    HttpResponse removeSession(const HttpRequest& request);
    HttpResponse endAllSessions(const HttpRequest& request);
    // POST /v1/me/profile_image, GET /v1/images/:id
    HttpResponse uploadProfileImage(const HttpRequest& request);
    HttpResponse image(const HttpRequest& request) const;
    // The account was deleted: the user, their sessions, images and clients go too.
    void deleteUser(const std::string& userId);
    std::optional<std::string> userEmail(const std::string& userId);
    // Codes are mailed in the background; returns once those asked for so far were handed over.
    void flushCodeMails();

private:
    Millis now() const;
    // The client named by the request's client token; throws authentication_invalid.
    ClientRecord requireClient(const HttpRequest& request);
    // As requireClient, but a request without a token gets a new client.
    ClientRecord clientOrNew(const HttpRequest& request);
    std::optional<ClientRecord> clientOf(const HttpRequest& request);
    ClientRecord newClient();
    SessionRecord requireActiveSession(const ClientRecord& client, const std::string& sessionId);
    std::vector<SessionRecord> activeSessions(const std::string& clientId);
    SessionRecord startSession(ClientRecord& client, UserRecord& user);
    void endSessions(ClientRecord& client, const std::string& status);
    void checkNoConflictingSession(const ClientRecord& client, const std::string& userId);

    // Sign-in and sign-up steps shared by several endpoints.
    SignInRecord requireSignIn(const ClientRecord& client, const HttpRequest& request);
    SignUpRecord requireSignUp(const ClientRecord& client, const HttpRequest& request);
    void passFirstFactor(ClientRecord& client, SignInRecord& signIn, UserRecord& user);
    void completeSignIn(ClientRecord& client, SignInRecord& signIn, UserRecord& user);
    void completeSignUp(ClientRecord& client, SignUpRecord& signUp);
    void sendCode(EmailCode& code, const std::string& email, const std::string& attemptId);
    void checkCode(EmailCode& code, const std::string& email, const HttpRequest& request);

    // Password hashing, bounded in concurrency (429 when too many wait). A missing hash is checked
    // against a dummy one, so an unknown identifier costs the same time as a known one.
    bool checkPassword(const std::string* encodedHash, std::string_view password);
    std::string hashPassword(std::string_view password);
    // Throws 429 (back-off) or 403 user_locked when the account or the source must wait.
    void admitAttempt(const std::string& account, const HttpRequest& request);

    // JSON objects.
    nlohmann::json clientJson(const ClientRecord& client, const HttpRequest& request);
    nlohmann::json sessionJson(const SessionRecord& session, const HttpRequest& request);
    nlohmann::json userJson(const UserRecord& user) const;
    nlohmann::json signInJson(const SignInRecord& signIn);
    nlohmann::json signUpJson(const SignUpRecord& signUp) const;
    std::string mintSessionToken(const SessionRecord& session, const HttpRequest& request) const;
    std::string imageUrl(const UserRecord& user) const;

    // Responses; every answer to a client carries its current token in Authorization.
    HttpResponse answer(const nlohmann::json& body, const ClientRecord* client) const;
    HttpResponse envelope(const nlohmann::json& response, const ClientRecord& client,
                          const HttpRequest& request);

    std::shared_ptr<IdentityStore> store_;
    auth::RsaKey key_;
    std::string kid_;
    std::string publicUrl_;
    StandInSettings settings_;
    auth::Clock clock_;
    PasswordHasher hasher_;
    HashSlots hashSlots_;
    std::string dummyHash_;
    SignInThrottle throttle_;
    ClientTokens clientTokens_;
    // Sends on a thread of its own: no lock of the stand-in is held while a mail server answers.
    std::shared_ptr<QueuedCodeMailer> mailer_;
    // Serialises the read-modify-write sequences on a client; the store itself is thread-safe.
    std::mutex mutex_;
    Millis lastClientPrune_ = 0; // under mutex_
};

} // namespace lumiquill::server::identity
