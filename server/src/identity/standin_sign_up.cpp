// Sign-up with e-mail and password, optionally confirmed by an e-mailed code.
#include "identity/fapi_error.h"
#include "identity/identity_standin.h"
#include "identity/random_ids.h"
#include "identity/step_checks.h"
#include "identity/text_rules.h"

namespace lumiquill::server::identity {

namespace {

// Raised both by the early lookup in createSignUp and by the refused insert in completeSignUp, so
// the client gets the same code and field either way.
FapiError identifierExists() {
    return FapiError(422, "form_identifier_exists", "That email address is taken. Please try another.",
                     "That email address is taken. Please try another.", "email_address");
}

} // namespace

// A missing path id, an unknown id and a sign-up begun by another client all end in the same
// not-found error, so the answer does not tell whether the id exists. The record is returned by
// value; callers must save it to keep their changes.
SignUpRecord IdentityStandIn::requireSignUp(const ClientRecord& client, const HttpRequest& request) {
    auto it = request.pathParams.find("id");
    auto signUp = it == request.pathParams.end() ? std::nullopt : store_->signUpById(it->second);
    if (!signUp || signUp->clientId != client.id) {
        throw notFound("Sign up");
    }
    return *signUp;
}

HttpResponse IdentityStandIn::createSignUp(const HttpRequest& request) {
    // Normalizing first makes a value of nothing but blanks count as missing, and lets the lookup
    // below compare the stored form.
    const std::string email = normalizeEmail(request.formValue("email_address").value_or(""));
    if (email.empty()) {
        throw formParamMissing("email_address");
    }
    if (!isPlausibleEmail(email)) {
        throw FapiError(422, "form_param_format_invalid", "is invalid", "Enter a valid email address.",
                        "email_address");
    }
    const std::string password = request.formValue("password").value_or("");
    if (password.empty()) {
        throw formParamMissing("password");
    }
    // The minimum is in code points, not bytes: with a minimum of 8, four two-byte letters fill 8
    // bytes but count as 4 and are refused.
    if (codePointCount(password) < settings_.passwordMinLength) {
        const std::string text =
            "Passwords must be " + std::to_string(settings_.passwordMinLength) + " characters or more.";
        throw FapiError(422, "form_password_length_too_short", text, text, "password");
    }
    // This lookup spares a taken address the cost of hashing. It runs outside the lock, so it does
    // not decide the matter; insertUser in completeSignUp does.
    if (store_->userByEmail(email)) {
        throw identifierExists();
    }
    // Hashing is slow on purpose; it runs before the lock.
    const std::string passwordHash = hashPassword(password);

    std::lock_guard lock(mutex_);
    ClientRecord client = clientOrNew(request);
    if (settings_.singleSessionMode && !activeSessions(client.id).empty()) {
        throw FapiError(400, "session_exists", "Session already exists", "You're already signed in.");
    }
    SignUpRecord signUp;
    signUp.id = randomId("sua");
    signUp.clientId = client.id;
    signUp.email = email;
    signUp.passwordHash = passwordHash;
    signUp.status = "missing_requirements";
    signUp.verificationStatus = "unverified";
    signUp.createdAt = signUp.updatedAt = now();
    // Has to precede completeSignUp, which clears the id again; set afterwards, the client would
    // still point to a finished sign-up.
    client.signUpId = signUp.id;
    if (!settings_.verifyEmailAtSignUp) {
        signUp.verificationStatus = "verified";
        completeSignUp(client, signUp);
    }
    store_->saveSignUp(signUp);
    store_->saveClient(client);
    return envelope(signUpJson(signUp), client, request);
}

// Turns a sign-up into a user with a session. It takes no lock and saves neither argument: both
// callers hold mutex_ and store the two records once it returns.
void IdentityStandIn::completeSignUp(ClientRecord& client, SignUpRecord& signUp) {
    UserRecord user;
    user.id = randomId("user");
    user.emailId = randomId("idn");
    user.email = signUp.email;
    user.passwordHash = signUp.passwordHash;
    user.createdAt = user.updatedAt = now();
    // The insert comes before the session, so an address taken since the sign-up began throws here
    // with no session started.
    if (!store_->insertUser(user)) {
        throw identifierExists();
    }
    SessionRecord session = startSession(client, user);
    signUp.status = "complete";
    signUp.createdUserId = user.id;
    signUp.createdSessionId = session.id;
    signUp.updatedAt = session.createdAt;
    client.signUpId.clear();
}

HttpResponse IdentityStandIn::prepareVerification(const HttpRequest& request) {
    requireStrategy(request, Strategy::EmailCode);
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    SignUpRecord signUp = requireSignUp(client, request);
    requireUnverified(signUp);
    // Reached only while the address is unconfirmed. If sending throws, the save below is skipped
    // and the stored record stays as it was.
    sendCode(signUp.code, signUp.email, signUp.id);
    signUp.updatedAt = now();
    store_->saveSignUp(signUp);
    return envelope(signUpJson(signUp), client, request);
}

HttpResponse IdentityStandIn::attemptVerification(const HttpRequest& request) {
    requireStrategy(request, Strategy::EmailCode);
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    SignUpRecord signUp = requireSignUp(client, request);
    requireUnverified(signUp);
    try {
        checkCode(signUp.code, signUp.email, request);
    } catch (const FapiError&) {
        store_->saveSignUp(signUp); // keeps the counted attempt
        throw;
    }
    signUp.verificationStatus = "verified";
    // The stored sign-up still reads unverified at this point. If the insert is refused, the
    // exception leaves before either save, so it is not recorded as verified without a user.
    completeSignUp(client, signUp);
    store_->saveSignUp(signUp);
    store_->saveClient(client);
    return envelope(signUpJson(signUp), client, request);
}

} // namespace lumiquill::server::identity
