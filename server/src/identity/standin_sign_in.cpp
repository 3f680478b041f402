// Sign-in with e-mail and password, and the e-mailed code asked on a client the user never used.
#include "identity/fapi_error.h"
#include "identity/identity_standin.h"
#include "identity/random_ids.h"
#include "identity/step_checks.h"
#include "identity/text_rules.h"

namespace lumiquill::server::identity {

namespace {

// Moves a sign-in through the status kept in its record: needs_first_factor, then complete, or
// needs_second_factor first when an e-mailed code is asked for. createSignIn may already carry the
// password and attemptFirstFactor takes it later; both go on to passFirstFactor, which decides
// whether a code is needed. If so, prepareSecondFactor sends one and attemptSecondFactor checks
// it. completeSignIn starts the session on either path. Password hashing runs outside mutex_,
// while the records are changed and saved under it, and password and code tries are reported to
// the same throttle_.
constexpr Millis kCodeLifetime = 10 * 60 * 1000;
constexpr int kMaxCodeAttempts = 5;

FapiError passwordIncorrect() {
    return FapiError(422, "form_password_incorrect",
                     "Password is incorrect. Try again, or use another method.",
                     "Password is incorrect. Try again, or use another method.", "password");
}

std::string requiredField(const HttpRequest& request, const std::string& name) {
    auto value = request.formValue(name);
    if (!value || value->empty()) {
        throw formParamMissing(name);
    }
    return *value;
}

} // namespace

SignInRecord IdentityStandIn::requireSignIn(const ClientRecord& client, const HttpRequest& request) {
    auto it = request.pathParams.find("id");
    auto signIn = it == request.pathParams.end() ? std::nullopt : store_->signInById(it->second);
    // Another client's attempt gets the same answer as an unknown id, so a caller cannot tell that
    // it exists.
    if (!signIn || signIn->clientId != client.id) {
        throw notFound("Sign in");
    }
    return *signIn;
}

HttpResponse IdentityStandIn::createSignIn(const HttpRequest& request) {
    const std::string identifier = normalizeEmail(requiredField(request, "identifier"));
    // No account has a longer one; refused before it is counted or stored anywhere.
    if (identifier.size() > kMaxEmailBytes) {
        throw FapiError(422, "form_param_format_invalid", "is invalid", "Enter a valid email address.",
                        "identifier");
    }
    requireStrategy(request, Strategy::Password, StrategyField::MayBeOmitted);
    const auto strategy = request.formValue("strategy");
    const auto password = request.formValue("password");
    // Only an explicit password strategy demands a password here. With neither field the sign-in
    // is just opened in needs_first_factor for attemptFirstFactor to finish.
    if (strategy && *strategy == "password" && (!password || password->empty())) {
        throw formParamMissing("password");
    }
    // Known or not, a given password costs one hash and counts against the address and the source.
    const bool passwordGiven = password && !password->empty();
    if (passwordGiven) {
        admitAttempt(identifier, request);
    }
    auto user = store_->userByEmail(identifier);
    // An unknown address passes a null hash, so the check is still called and the not-found answer
    // below comes only after the try was counted.
    const bool passwordOk = passwordGiven && checkPassword(user ? &user->passwordHash : nullptr, *password);
    if (passwordGiven) {
        passwordOk ? throttle_.succeeded(identifier, request.remoteAddress)
                   : throttle_.failed(identifier, request.remoteAddress);
    }
    if (!user) {
        throw FapiError(422, "form_identifier_not_found", "Couldn't find your account.",
                        "Couldn't find your account.", "identifier");
    }

    // Taken only now, so the password hash above does not hold up other requests.
    std::lock_guard lock(mutex_);
    ClientRecord client = clientOrNew(request);
    checkNoConflictingSession(client, user->id);
    SignInRecord signIn;
    signIn.id = randomId("sia");
    signIn.clientId = client.id;
    signIn.identifier = identifier;
    signIn.userId = user->id;
    signIn.status = "needs_first_factor";
    signIn.createdAt = signIn.updatedAt = now();
    client.signInId = signIn.id;
    // Saved even though the request fails, so the client keeps this sign-in and can retry the
    // password through attemptFirstFactor.
    if (passwordGiven && !passwordOk) {
        store_->saveSignIn(signIn);
        store_->saveClient(client);
        throw passwordIncorrect();
    }
    if (passwordOk) {
        passFirstFactor(client, signIn, *user);
    }
    store_->saveSignIn(signIn);
    store_->saveClient(client);
    return envelope(signInJson(signIn), client, request);
}

HttpResponse IdentityStandIn::attemptFirstFactor(const HttpRequest& request) {
    requireStrategy(request, Strategy::Password);
    const std::string password = requiredField(request, "password");
    std::unique_lock lock(mutex_);
    ClientRecord client = requireClient(request);
    SignInRecord signIn = requireSignIn(client, request);
    requireFirstFactorPending(signIn);
    auto user = store_->userById(signIn.userId);
    if (!user) {
        throw notFound("User");
    }
    // Dropped so that hashing does not block other requests; what was read under it counts only as
    // provisional from here on.
    lock.unlock();
    admitAttempt(signIn.identifier, request);
    const bool passwordOk = checkPassword(&user->passwordHash, password);
    passwordOk ? throttle_.succeeded(signIn.identifier, request.remoteAddress)
               : throttle_.failed(signIn.identifier, request.remoteAddress);
    lock.lock();
    if (!passwordOk) {
        throw passwordIncorrect();
    }
    // Re-read: the client may have changed while the password was checked.
    client = requireClient(request);
    signIn = requireSignIn(client, request);
    // Without this second check, two parallel requests with the right password could both go on to
    // passFirstFactor for one sign-in.
    requireFirstFactorPending(signIn);
    checkNoConflictingSession(client, user->id);
    passFirstFactor(client, signIn, *user);
    store_->saveSignIn(signIn);
    store_->saveClient(client);
    return envelope(signInJson(signIn), client, request);
}

// Call with mutex_ held; the caller must save client and signIn afterwards, since their changes
// are made in memory here.
void IdentityStandIn::passFirstFactor(ClientRecord& client, SignInRecord& signIn, UserRecord& user) {
    if (settings_.emailCodeOnNewClient) {
        const auto sessions = store_->sessionsOfClient(client.id);
        // Session status is not looked at, so an ended session still makes the client known as
        // long as the store returns it. With the setting off, or on a known client, the sign-in
        // completes at once.
        const bool knownClient = std::any_of(sessions.begin(), sessions.end(),
                                             [&](const SessionRecord& s) { return s.userId == user.id; });
        if (!knownClient) {
            signIn.status = "needs_second_factor";
            signIn.updatedAt = now();
            return;
        }
    }
    completeSignIn(client, signIn, user);
}

void IdentityStandIn::completeSignIn(ClientRecord& client, SignInRecord& signIn, UserRecord& user) {
    SessionRecord session = startSession(client, user);
    signIn.status = "complete";
    signIn.createdSessionId = session.id;
    signIn.updatedAt = session.createdAt;
    // The finished sign-in is detached from the client, so later client JSON shows sign_in as
    // null; the record itself remains, and this response still contains it.
    client.signInId.clear();
}

HttpResponse IdentityStandIn::prepareSecondFactor(const HttpRequest& request) {
    requireStrategy(request, Strategy::EmailCode);
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    SignInRecord signIn = requireSignIn(client, request);
    UserRecord user = requireSecondFactorPending(signIn, store_->userById(signIn.userId));
    // The id is optional: absent or empty means the user's own address, and any other id is
    // refused, as there is just that one.
    if (auto emailId = request.formValue("email_address_id");
        emailId && !emailId->empty() && *emailId != user.emailId) {
        throw FapiError(422, "form_param_value_invalid", "is invalid", "Unknown e-mail address.",
                        "email_address_id");
    }
    sendCode(signIn.code, user.email, signIn.id);
    signIn.updatedAt = now();
    store_->saveSignIn(signIn);
    return envelope(signInJson(signIn), client, request);
}

HttpResponse IdentityStandIn::attemptSecondFactor(const HttpRequest& request) {
    requireStrategy(request, Strategy::EmailCode);
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    SignInRecord signIn = requireSignIn(client, request);
    UserRecord user = requireSecondFactorPending(signIn, store_->userById(signIn.userId));
    try {
        checkCode(signIn.code, signIn.identifier, request);
    } catch (const FapiError&) {
        store_->saveSignIn(signIn); // keeps the counted attempt
        throw;
    }
    checkNoConflictingSession(client, user.id);
    completeSignIn(client, signIn, user);
    store_->saveSignIn(signIn);
    store_->saveClient(client);
    return envelope(signInJson(signIn), client, request);
}

// --- e-mailed codes ----------------------------------------------------------------------------

void IdentityStandIn::sendCode(EmailCode& code, const std::string& email, const std::string& attemptId) {
    if (!mailer_) {
        throw FapiError(500, "internal_clerk_error", "Mail is not configured", "No mailer is configured.");
    }
    // Both this refusal and a full mail queue throw before code is assigned, so an earlier code
    // stays usable.
    if (const auto decision = throttle_.admitCodeMail(email, attemptId);
        decision.verdict != SignInThrottle::Verdict::Allowed) {
        throw tooManyAttempts(decision.retryAfterSeconds);
    }
    const std::string plain = randomSixDigitCode();
    try {
        mailer_->sendCode(email, plain); // queued: sent after this request's locks are released
    } catch (const QueuedCodeMailer::Full&) {
        FapiError busy(429, "too_many_requests", "Too many requests",
                       "Too many codes are being sent right now. Try again in a minute.");
        busy.retryAfterSeconds = 60;
        throw busy;
    }
    // Only the hash is kept. Replacing the whole value voids the earlier code and resets its
    // attempts to 0; a code made at T expires at T + 600000 ms.
    code = EmailCode{hashCode(plain), now() + kCodeLifetime, 0};
}

// The order matters: a request with no code, or against a missing, expired or used-up code, throws
// before any attempt is recorded. code is changed in place, so the caller must save its record on
// failure too.
void IdentityStandIn::checkCode(EmailCode& code, const std::string& email, const HttpRequest& request) {
    const std::string given = requiredField(request, "code");
    if (code.codeHash.empty()) {
        throw FapiError(400, "verification_missing", "Verification not prepared", "Ask for a code first.");
    }
    if (code.expireAt <= now()) {
        throw FapiError(422, "verification_expired", "Verification expired",
                        "This verification has expired. Ask for a new code.", "code");
    }
    // A six-digit code allows few guesses; after that a new code must be asked for.
    if (code.attempts >= kMaxCodeAttempts) {
        throw FapiError(422, "verification_failed", "Too many failed attempts",
                        "Too many failed attempts. Ask for a new code.", "code");
    }
    // Wrong codes also count against the address across codes and attempts, with back-off and lock.
    admitAttempt(email, request);
    // Counted before comparing, so a right guess counts as well. Starting from 0, the fifth try
    // raises attempts to 5, and the sixth is refused above even with the right code.
    ++code.attempts;
    if (!codeMatches(code.codeHash, given)) {
        throttle_.failed(email, request.remoteAddress);
        throw FapiError(422, "form_code_incorrect", "Incorrect code", "Incorrect code.", "code");
    }
    throttle_.succeeded(email, request.remoteAddress);
}

} // namespace lumiquill::server::identity
