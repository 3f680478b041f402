/*
 * Serves the client, session, environment and key-set endpoints, and holds the password,
 * throttling and session steps that sign-in builds on. A session handler takes mutex_, resolves
 * the client from the Authorization token, checks that the session belongs to it, changes and
 * saves the records, then answers with a token issued from the client record. The private helpers
 * take no lock, so their callers must hold mutex_ across a whole read-modify-write. The mutex is
 * not recursive: a handler that called a locking method such as userEmail or deleteUser would
 * deadlock.
 */
#include "identity/identity_standin.h"

#include "identity/fapi_error.h"
#include "identity/random_ids.h"

#include <algorithm>
#include <thread>

namespace lumiquill::server::identity {

namespace {

// Seven days, 604,800,000 ms, counted from sign-in. Touching a session does not move its expireAt.
constexpr Millis kSessionLifetime = 7LL * 24 * 60 * 60 * 1000;

std::string pathParam(const HttpRequest& request, const std::string& name) {
    auto it = request.pathParams.find(name);
    return it == request.pathParams.end() ? std::string() : it->second;
}

} // namespace

namespace {

// Clients that never held a session are removed a day after their last use, looked for at most
// every ten minutes.
constexpr Millis kUnusedClientLifetime = 24 * 60 * 60 * 1000;
constexpr Millis kClientPruneEvery = 10 * 60 * 1000;

// Argon2id hashes running at once; as many again may wait for one.
const int kHashesAtOnce = static_cast<int>(std::max(2U, std::thread::hardware_concurrency()));

// Answers a full hash queue. The cause is the load on this process and not the account, so the
// wait is a flat second.
FapiError busy() {
    FapiError error(429, "too_many_requests", "Too many requests",
                    "Too many sign-ins are being checked right now. Try again in a moment.");
    error.retryAfterSeconds = 1;
    return error;
}

} // namespace

// Members are initialised in the order the class declares them, and several read earlier ones:
// kid_ needs key_, hasher_ needs settings_, dummyHash_ needs hasher_, and throttle_ needs
// settings_ and clock_. Keep that order when adding or moving fields. The initialisers read the
// members because the parameters have been moved from. Without a mailer in the settings mailer_
// stays null.
IdentityStandIn::IdentityStandIn(std::shared_ptr<IdentityStore> store, auth::RsaKey signingKey,
                                 std::string publicUrl, StandInSettings settings, auth::Clock clock)
    : store_(std::move(store))
    , key_(std::move(signingKey))
    , kid_(key_.fingerprintKid())
    , publicUrl_(std::move(publicUrl))
    , settings_(std::move(settings))
    , clock_(std::move(clock))
    , hasher_(settings_.passwordHashCost)
    , hashSlots_(kHashesAtOnce, 2 * kHashesAtOnce)
    , dummyHash_(hasher_.hash(randomId("dummy")))
    , throttle_(settings_.throttle, clock_)
    , clientTokens_(key_, kid_)
    , mailer_(settings_.mailer ? std::make_shared<QueuedCodeMailer>(settings_.mailer) : nullptr) {
    while (!publicUrl_.empty() && publicUrl_.back() == '/') {
        publicUrl_.pop_back();
    }
}

std::optional<std::string> IdentityStandIn::userEmail(const std::string& userId) {
    std::lock_guard lock(mutex_);
    const auto user = store_->userById(userId);
    return user ? std::optional<std::string>(user->email) : std::nullopt;
}

// Waits without holding mutex_, so requests go on being served meanwhile.
void IdentityStandIn::flushCodeMails() {
    if (mailer_) {
        mailer_->flush();
    }
}

void IdentityStandIn::deleteUser(const std::string& userId) {
    std::lock_guard lock(mutex_);
    store_->deleteUser(userId);
}

bool IdentityStandIn::checkPassword(const std::string* encodedHash, std::string_view password) {
    if (!hashSlots_.enter()) {
        throw busy();
    }
    // Slot only gives back what enter() took, so it is made right after a successful enter() and
    // never without one. From here the slot is freed even when hashing throws.
    HashSlots::Slot slot(hashSlots_);
    const bool matches = hasher_.verify(encodedHash ? *encodedHash : dummyHash_, password);
    // A match counts only for a real hash, so a password that happened to fit dummyHash_ would
    // still fail. The null test comes after the hashing, because testing first would skip the work
    // and shorten the answer.
    return matches && encodedHash;
}

std::string IdentityStandIn::hashPassword(std::string_view password) {
    if (!hashSlots_.enter()) {
        throw busy();
    }
    HashSlots::Slot slot(hashSlots_);
    return hasher_.hash(password);
}

void IdentityStandIn::admitAttempt(const std::string& account, const HttpRequest& request) {
    const auto decision = throttle_.admit(account, request.remoteAddress);
    if (decision.verdict == SignInThrottle::Verdict::Locked) {
        // The text rounds up to whole minutes: 61 seconds give (61 + 59) / 60 = 2, and 60 give 1.
        // The meta field and Retry-After carry the exact seconds.
        FapiError locked(403, "user_locked", "Account locked",
                         "Your account is locked after too many failed attempts. Try again in " +
                             std::to_string((decision.retryAfterSeconds + 59) / 60) + " minutes.");
        locked.meta["lockout_expires_in_seconds"] = decision.retryAfterSeconds;
        locked.retryAfterSeconds = decision.retryAfterSeconds;
        throw locked;
    }
    if (decision.verdict == SignInThrottle::Verdict::BackOff) {
        throw tooManyAttempts(decision.retryAfterSeconds);
    }
}

Millis IdentityStandIn::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count();
}

// --- clients -----------------------------------------------------------------------------------

std::optional<ClientRecord> IdentityStandIn::clientOf(const HttpRequest& request) {
    // An unreadable token, an unknown client and a token that no longer fits its client all give
    // nullopt. getClient turns that into a null response, requireClient into an error.
    const std::string token = request.header("authorization");
    auto id = clientTokens_.clientIdOf(token);
    if (!id) {
        return std::nullopt;
    }
    auto client = store_->clientById(*id);
    // The id alone is not enough: the token is also held against the stored record, so it can be
    // refused while its client still exists. Rotation relies on this.
    if (!client || !clientTokens_.matches(token, *client)) {
        return std::nullopt;
    }
    return client;
}

ClientRecord IdentityStandIn::requireClient(const HttpRequest& request) {
    auto client = clientOf(request);
    if (!client) {
        throw authenticationInvalid();
    }
    return *client;
}

// Only an absent or empty header starts a new client. A token that is sent but not accepted
// throws, so a stale one is not silently replaced.
ClientRecord IdentityStandIn::clientOrNew(const HttpRequest& request) {
    return request.header("authorization").empty() ? newClient() : requireClient(request);
}

ClientRecord IdentityStandIn::newClient() {
    ClientRecord client;
    client.id = randomId("client");
    client.rotatingToken = randomSecret();
    client.createdAt = client.updatedAt = now();
    store_->saveClient(client);
    return client;
}

HttpResponse IdentityStandIn::createClient(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    // lastClientPrune_ starts at 0, so with a present-day clock the first client created after a
    // start prunes at once. Later a gap of exactly 600,000 ms still skips and 600,001 prunes. The
    // time is noted before pruning, so a failing store is not tried again on the very next
    // request.
    if (now() - lastClientPrune_ > kClientPruneEvery) {
        lastClientPrune_ = now();
        store_->pruneClients(now() - kUnusedClientLifetime);
    }
    ClientRecord client = newClient();
    return answer({{"response", clientJson(client, request)}, {"client", nullptr}}, &client);
}

HttpResponse IdentityStandIn::getClient(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    auto client = clientOf(request);
    if (!client) {
        // An unknown token: the caller drops it and creates a new client.
        return answer({{"response", nullptr}, {"client", nullptr}}, nullptr);
    }
    return answer({{"response", clientJson(*client, request)}, {"client", nullptr}}, &*client);
}

// Keeps the client record but also drops the sign-in and sign-up under way, which endAllSessions
// leaves alone. The token is rotated before the save and the answer, so the stored record and the
// returned token agree.
HttpResponse IdentityStandIn::endClient(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    endSessions(client, "ended");
    client.signInId.clear();
    client.signUpId.clear();
    rotateClientToken(client);
    store_->saveClient(client);
    return answer({{"response", clientJson(client, request)}, {"client", nullptr}}, &client);
}

// --- sessions ----------------------------------------------------------------------------------

std::vector<SessionRecord> IdentityStandIn::activeSessions(const std::string& clientId) {
    auto sessions = store_->sessionsOfClient(clientId);
    const Millis at = now();
    // Expiry must be tested by time as well as status: nothing is written back here, so a session
    // past its expireAt can still be stored as "active". One that expires exactly now counts as
    // over.
    std::erase_if(sessions,
                  [at](const SessionRecord& s) { return s.status != "active" || s.expireAt <= at; });
    return sessions;
}

SessionRecord IdentityStandIn::requireActiveSession(const ClientRecord& client,
                                                    const std::string& sessionId) {
    auto session = store_->sessionById(sessionId);
    // Another client's session gets the same answer as an unknown id, so the caller cannot learn
    // that it exists.
    if (!session || session->clientId != client.id) {
        throw notFound("Session");
    }
    if (session->status != "active" || session->expireAt <= now()) {
        throw FapiError(401, "authentication_invalid", "Session is no longer active",
                        "This session has ended; sign in again.");
    }
    return *session;
}

// Saves the session and the user but only changes the client in memory. The caller must save the
// client afterwards, or the rotated token it answers with will not fit the stored record.
SessionRecord IdentityStandIn::startSession(ClientRecord& client, UserRecord& user) {
    SessionRecord session;
    session.id = randomId("sess");
    session.clientId = client.id;
    session.userId = user.id;
    session.status = "active";
    session.createdAt = session.updatedAt = session.lastActiveAt = now();
    session.expireAt = session.createdAt + kSessionLifetime;
    store_->saveSession(session);
    user.lastSignInAt = session.createdAt;
    store_->updateUser(user);
    client.lastActiveSessionId = session.id;
    // A new sign-in gets a new client token, so a token copied earlier cannot ride the new session.
    rotateClientToken(client);
    client.updatedAt = session.createdAt;
    return session;
}

// Like startSession, leaves saving the client to the caller. Sessions that had already expired are
// skipped and keep their stored status.
void IdentityStandIn::endSessions(ClientRecord& client, const std::string& status) {
    for (auto& session : activeSessions(client.id)) {
        session.status = status;
        session.updatedAt = now();
        store_->saveSession(session);
    }
    client.lastActiveSessionId.clear();
    client.updatedAt = now();
}

// In single-session mode any active session blocks a sign-in. Otherwise a client may hold sessions
// of several users, but not two of the same user; the error then names the existing session.
void IdentityStandIn::checkNoConflictingSession(const ClientRecord& client, const std::string& userId) {
    const auto sessions = activeSessions(client.id);
    if (settings_.singleSessionMode && !sessions.empty()) {
        throw FapiError(400, "session_exists", "Session already exists", "You're already signed in.");
    }
    for (const auto& session : sessions) {
        if (session.userId == userId) {
            FapiError error(400, "identifier_already_signed_in", "Identifier already signed in",
                            "You're already signed in with this account.");
            error.meta = {{"session_id", session.id}};
            throw error;
        }
    }
}

// Saves no record, so fetching a token does not mark the session as used; touchSession does that.
HttpResponse IdentityStandIn::sessionToken(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    SessionRecord session = requireActiveSession(client, pathParam(request, "id"));
    return answer({{"object", "token"}, {"jwt", mintSessionToken(session, request)}}, &client);
}

HttpResponse IdentityStandIn::touchSession(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    SessionRecord session = requireActiveSession(client, pathParam(request, "id"));
    session.lastActiveAt = session.updatedAt = now();
    store_->saveSession(session);
    client.lastActiveSessionId = session.id;
    client.updatedAt = session.updatedAt;
    store_->saveClient(client);
    return envelope(sessionJson(session, request), client, request);
}

HttpResponse IdentityStandIn::removeSession(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    SessionRecord session = requireActiveSession(client, pathParam(request, "id"));
    session.status = "removed";
    session.updatedAt = now();
    // Must be saved before activeSessions reads the store again, or the removed session would
    // still count as active and could be picked as its own successor.
    store_->saveSession(session);
    if (client.lastActiveSessionId == session.id) {
        // The most recently used session that is left takes over.
        auto remaining = activeSessions(client.id);
        auto latest = std::max_element(remaining.begin(), remaining.end(), [](const auto& a, const auto& b) {
            return a.lastActiveAt < b.lastActiveAt;
        });
        // With lastActiveAt values 100, 300 and 200 the session at 300 takes over. With none left
        // the id becomes empty, meaning no active session.
        client.lastActiveSessionId = latest == remaining.end() ? std::string() : latest->id;
    }
    client.updatedAt = session.updatedAt;
    store_->saveClient(client);
    return envelope(sessionJson(session, request), client, request);
}

HttpResponse IdentityStandIn::endAllSessions(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    endSessions(client, "ended");
    rotateClientToken(client);
    store_->saveClient(client);
    return answer({{"response", clientJson(client, request)}, {"client", nullptr}}, &client);
}

// --- answers -----------------------------------------------------------------------------------

HttpResponse IdentityStandIn::answer(const nlohmann::json& body, const ClientRecord* client) const {
    HttpResponse response;
    response.body = body.dump();
    // The token is issued from the record as passed, so any rotation must already be done. A null
    // client, as for public data or an unknown token, sends no Authorization header.
    if (client) {
        response.headers.emplace_back("Authorization", clientTokens_.issue(*client, now()));
    }
    return response;
}

HttpResponse IdentityStandIn::envelope(const nlohmann::json& response, const ClientRecord& client,
                                       const HttpRequest& request) {
    return answer({{"response", response}, {"client", clientJson(client, request)}}, &client);
}

// Fixed apart from three settings: single-session mode, e-mail verification at sign-up and the
// minimum password length.
HttpResponse IdentityStandIn::environment(const HttpRequest&) const {
    const nlohmann::json body = {
        {"object", "environment"},
        {"id", "env_standin"},
        {"auth_config",
         {{"object", "auth_config"},
          {"id", "aac_standin"},
          {"single_session_mode", settings_.singleSessionMode},
          {"native_settings", {{"api_enabled", true}}}}},
        {"display_config", {{"object", "display_config"}, {"id", "display_config_standin"}}},
        {"user_settings",
         {{"attributes",
           {{"email_address",
             {{"enabled", true},
              {"required", true},
              {"used_for_first_factor", true},
              {"first_factors", {"email_code"}},
              {"verifications", {"email_code"}},
              {"verify_at_sign_up", settings_.verifyEmailAtSignUp}}},
            {"password", {{"enabled", true}, {"required", true}}}}},
          {"password_settings", {{"min_length", settings_.passwordMinLength}}}}},
        {"organization_settings", {{"enabled", false}}},
        {"maintenance_mode", false}};
    return answer(body, nullptr);
}

HttpResponse IdentityStandIn::jwks(const HttpRequest&) const {
    // kid_ is also the id under which createEmbeddedIdentity registers the key with its verifier.
    // The explicit array() keeps "keys" a list although it holds one key.
    return answer({{"keys", nlohmann::json::array({key_.toJwk(kid_)})}}, nullptr);
}

} // namespace lumiquill::server::identity
