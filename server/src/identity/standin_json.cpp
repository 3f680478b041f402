// The stand-in's objects in the identity service's JSON shapes. Times are milliseconds.
#include "auth/jwt.h"
#include "identity/identity_standin.h"

namespace lumiquill::server::identity {

namespace {

// Builds the JSON for users, sessions, sign-ins, sign-ups and clients from their stored records.
// clientJson is the outermost: it renders the client's active sessions through sessionJson, which
// embeds userJson and a freshly signed token, and adds the sign-in and sign-up the client points
// at. No store write is made here, so a state such as an expired session is worked out from the
// clock at rendering time. Empty strings and zero times stand for unset values in the records, and
// small helpers turn them into null.
nlohmann::json orNull(const std::string& value) {
    return value.empty() ? nlohmann::json(nullptr) : nlohmann::json(value);
}

nlohmann::json nullIfZero(Millis value) {
    return value == 0 ? nlohmann::json(nullptr) : nlohmann::json(value);
}

// How long ago the first factor was verified, in minutes, and -1 for "no second factor".
nlohmann::json factorAge(const SessionRecord& session, Millis now) {
    // Integer division drops the started minute: a session created 150000 ms ago gives [2, -1].
    // Both times must be in milliseconds.
    return nlohmann::json::array({(now - session.createdAt) / 60000, -1});
}

nlohmann::json codeVerification(const EmailCode& code, const std::string& status, const char* strategy) {
    // No code was sent yet, so there is nothing to describe. A verified status still gets an
    // object even without a code hash.
    if (code.codeHash.empty() && status != "verified") {
        return nullptr;
    }
    return {{"object", "verification"},
            {"status", status},
            {"strategy", strategy},
            {"attempts", code.attempts},
            {"expire_at", nullIfZero(code.expireAt)}};
}

} // namespace

std::string IdentityStandIn::imageUrl(const UserRecord& user) const {
    return user.imageId.empty() ? std::string() : publicUrl_ + "/v1/images/" + user.imageId;
}

nlohmann::json IdentityStandIn::userJson(const UserRecord& user) const {
    // The verified status is fixed rather than read from the record, so this relies on users being
    // stored only once their address is confirmed.
    const nlohmann::json email = {
        {"object", "email_address"},
        {"id", user.emailId},
        {"email_address", user.email},
        {"verification", {{"object", "verification"}, {"status", "verified"}, {"strategy", "email_code"}}},
        {"linked_to", nlohmann::json::array()}};
    return {{"object", "user"},
            {"id", user.id},
            {"username", nullptr},
            {"first_name", orNull(user.firstName)},
            {"last_name", orNull(user.lastName)},
            {"image_url", imageUrl(user)},
            {"has_image", !user.imageId.empty()},
            {"primary_email_address_id", user.emailId},
            {"primary_phone_number_id", nullptr},
            {"primary_web3_wallet_id", nullptr},
            {"password_enabled", true},
            {"two_factor_enabled", false},
            {"email_addresses", nlohmann::json::array({email})},
            {"phone_numbers", nlohmann::json::array()},
            {"web3_wallets", nlohmann::json::array()},
            {"external_accounts", nlohmann::json::array()},
            {"public_metadata", nlohmann::json::object()},
            {"unsafe_metadata", nlohmann::json::object()},
            {"last_sign_in_at", nullIfZero(user.lastSignInAt)},
            {"created_at", user.createdAt},
            {"updated_at", user.updatedAt}};
}

std::string IdentityStandIn::mintSessionToken(const SessionRecord& session,
                                              const HttpRequest& request) const {
    const Millis at = now();
    // JWT times are whole seconds while the records use milliseconds. With at = 1700000123456, iat
    // is 1700000123, nbf 1700000118 and exp 1700000183, so the token lasts a minute and tolerates
    // a verifier clock running up to five seconds behind.
    const Millis iat = at / 1000;
    nlohmann::json claims = {{"sub", session.userId},
                             {"sid", session.id},
                             {"iss", publicUrl_},
                             {"iat", iat},
                             {"nbf", iat - 5},
                             {"exp", iat + 60},
                             {"v", 2},
                             {"fva", factorAge(session, at)}};
    if (auto origin = request.header("origin"); !origin.empty()) {
        claims["azp"] = origin;
    }
    return auth::signRs256(claims, key_, kid_);
}

nlohmann::json IdentityStandIn::sessionJson(const SessionRecord& session, const HttpRequest& request) {
    auto user = store_->userById(session.userId);
    // Worked out once, so the token and the reported status agree. expireAt itself is already too
    // late: a session expiring at 5000 is active at 4999 and inactive at 5000.
    const bool active = session.status == "active" && session.expireAt > now();
    nlohmann::json publicUserData = nullptr;
    if (user) {
        publicUserData = {{"first_name", orNull(user->firstName)},
                          {"last_name", orNull(user->lastName)},
                          {"image_url", imageUrl(*user)},
                          {"has_image", !user->imageId.empty()},
                          {"identifier", user->email}};
    }
    nlohmann::json token = nullptr;
    // Only an active session gets a token, and a new one is signed on each call, so rendering a
    // client with three active sessions signs three.
    if (active) {
        token = {{"object", "token"}, {"jwt", mintSessionToken(session, request)}};
    }
    // A stored status of active past its expiry is shown as expired without changing the record;
    // any other stored status passes through unchanged.
    return {{"object", "session"},
            {"id", session.id},
            {"status", session.status == "active" && !active ? "expired" : session.status},
            {"expire_at", session.expireAt},
            {"abandon_at", session.expireAt},
            {"last_active_at", session.lastActiveAt},
            {"last_active_organization_id", nullptr},
            {"actor", nullptr},
            {"user", user ? userJson(*user) : nlohmann::json(nullptr)},
            {"public_user_data", publicUserData},
            {"factor_verification_age", factorAge(session, now())},
            {"last_active_token", token},
            {"created_at", session.createdAt},
            {"updated_at", session.updatedAt}};
}

nlohmann::json IdentityStandIn::signInJson(const SignInRecord& signIn) {
    nlohmann::json firstFactors = nlohmann::json::array({{{"strategy", "password"}}});
    nlohmann::json secondFactors = nullptr;
    nlohmann::json secondVerification = nullptr;
    // The second factor appears once it is required, and stays after completion if a code was
    // sent, because the code hash is kept. A sign-in completed by password alone leaves both
    // second-factor fields null.
    if (signIn.status == "needs_second_factor" || !signIn.code.codeHash.empty()) {
        auto user = store_->userById(signIn.userId);
        if (user) {
            secondFactors = nlohmann::json::array({{{"strategy", "email_code"},
                                                    {"email_address_id", user->emailId},
                                                    {"safe_identifier", user->email}}});
        }
        // Before prepareSecondFactor has run there is no code hash, so this yields null although
        // the factor is already listed; afterwards it is unverified until the status becomes
        // complete.
        secondVerification = codeVerification(
            signIn.code, signIn.status == "complete" ? "verified" : "unverified", "email_code");
    }
    // The first factor's result is not stored by itself; it follows from the status, since both of
    // these lie beyond passFirstFactor.
    const bool firstFactorDone = signIn.status == "needs_second_factor" || signIn.status == "complete";
    return {{"object", "sign_in_attempt"},
            {"id", signIn.id},
            {"status", signIn.status},
            {"supported_identifiers", {"email_address"}},
            {"identifier", orNull(signIn.identifier)},
            {"supported_first_factors", firstFactors},
            {"supported_second_factors", secondFactors},
            {"first_factor_verification", firstFactorDone ? nlohmann::json{{"object", "verification"},
                                                                           {"status", "verified"},
                                                                           {"strategy", "password"}}
                                                          : nlohmann::json(nullptr)},
            {"second_factor_verification", secondVerification},
            {"user_data", nullptr},
            {"created_session_id", orNull(signIn.createdSessionId)},
            {"abandon_at", signIn.createdAt + 24LL * 60 * 60 * 1000}};
}

nlohmann::json IdentityStandIn::signUpJson(const SignUpRecord& signUp) const {
    const bool verified = signUp.verificationStatus == "verified";
    nlohmann::json verification = codeVerification(signUp.code, signUp.verificationStatus, "email_code");
    // codeVerification gives null before a code is sent, but a sign-up needs an object here in any
    // case because two more fields are set on it below.
    if (verification.is_null()) {
        verification = {{"object", "verification"}, {"status", "unverified"}, {"strategy", nullptr}};
    }
    // Tells the reader the next step: needs_prepare while no code was sent, needs_attempt once a
    // code hash exists, and an empty string when verified. Verified is tested first, so a leftover
    // hash does not matter.
    verification["next_action"] =
        verified ? "" : (signUp.code.codeHash.empty() ? "needs_prepare" : "needs_attempt");
    verification["supported_strategies"] = {"email_code"};
    return {
        {"object", "sign_up_attempt"},
        {"id", signUp.id},
        {"status", signUp.status},
        {"required_fields", {"email_address", "password"}},
        {"optional_fields", nlohmann::json::array()},
        {"missing_fields", nlohmann::json::array()},
        {"unverified_fields", verified ? nlohmann::json::array() : nlohmann::json::array({"email_address"})},
        {"verifications", {{"email_address", verification}}},
        {"email_address", signUp.email},
        {"password_enabled", true},
        {"created_session_id", orNull(signUp.createdSessionId)},
        {"created_user_id", orNull(signUp.createdUserId)},
        {"abandon_at", signUp.createdAt + 24LL * 60 * 60 * 1000}};
}

nlohmann::json IdentityStandIn::clientJson(const ClientRecord& client, const HttpRequest& request) {
    nlohmann::json sessions = nlohmann::json::array();
    bool lastActiveIsActive = false;
    for (const auto& session : activeSessions(client.id)) {
        sessions.push_back(sessionJson(session, request));
        // The last active id is published only if it names a session in this list, so the reader
        // does not get an id it cannot resolve.
        lastActiveIsActive = lastActiveIsActive || session.id == client.lastActiveSessionId;
    }
    nlohmann::json signIn = nullptr;
    if (!client.signInId.empty()) {
        // An id whose record no longer exists is rendered as null, the same as no id at all.
        if (auto record = store_->signInById(client.signInId)) {
            signIn = signInJson(*record);
        }
    }
    nlohmann::json signUp = nullptr;
    if (!client.signUpId.empty()) {
        if (auto record = store_->signUpById(client.signUpId)) {
            signUp = signUpJson(*record);
        }
    }
    return {
        {"object", "client"},
        {"id", client.id},
        {"sessions", sessions},
        {"sign_in", signIn},
        {"sign_up", signUp},
        {"last_active_session_id", lastActiveIsActive ? nlohmann::json(client.lastActiveSessionId) : nullptr},
        {"created_at", client.createdAt},
        {"updated_at", client.updatedAt}};
}

} // namespace lumiquill::server::identity
