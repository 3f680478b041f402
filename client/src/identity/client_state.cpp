/*
 * Turns the identity service's JSON objects into plain structs and works out which session is in
 * use. parseClient stands at the top: it passes each session, the sign-in and the sign-up to their
 * own parsers, and parseSession passes on the user and the last token. The small readers ahead of
 * them fetch one member by key and fall back to a default when it is missing or of the wrong kind,
 * so one odd field does not lose the whole object. activeSession and isSignedIn work on the parsed
 * structs alone.
 */
#include "identity/client_state.h"

#include <nlohmann/json.hpp>

namespace identity {

namespace {

using nlohmann::json;

// Missing, null and non-text members all give an empty text, so callers cannot tell them from a
// member that is really empty.
QString str(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Gives 0 for anything but a whole number, so a 0 time can mean that none was sent. A number
// written with a fraction or exponent counts as not whole.
qint64 millis(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

bool flag(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The member `key` when it is an object (null and absent members give nullptr).
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

// Returns a reference, so the fallback has to be static to outlive the call. Loops over a missing
// array simply run zero times.
const json& arrayAt(const json& object, const char* key) {
    static const json empty = json::array();
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : empty;
}

// The comparison is exact and case-sensitive. A missing status arrives here as an empty text and
// ends as Unknown, which activeSession does not accept as active.
SessionStatus sessionStatus(const QString& s) {
    static const std::pair<const char16_t*, SessionStatus> table[] = {
        {u"active", SessionStatus::Active},   {u"pending", SessionStatus::Pending},
        {u"ended", SessionStatus::Ended},     {u"expired", SessionStatus::Expired},
        {u"removed", SessionStatus::Removed}, {u"abandoned", SessionStatus::Abandoned},
        {u"revoked", SessionStatus::Revoked}};
    for (const auto& [name, status] : table)
        if (s == QStringView(name))
            return status;
    return SessionStatus::Unknown;
}

SignInStatus signInStatus(const QString& s) {
    if (s == u"complete")
        return SignInStatus::Complete;
    if (s == u"needs_identifier")
        return SignInStatus::NeedsIdentifier;
    if (s == u"needs_first_factor")
        return SignInStatus::NeedsFirstFactor;
    if (s == u"needs_second_factor")
        return SignInStatus::NeedsSecondFactor;
    if (s == u"needs_client_trust")
        return SignInStatus::NeedsClientTrust;
    return SignInStatus::Unknown;
}

SignUpStatus signUpStatus(const QString& s) {
    if (s == u"complete")
        return SignUpStatus::Complete;
    if (s == u"missing_requirements")
        return SignUpStatus::MissingRequirements;
    if (s == u"abandoned")
        return SignUpStatus::Abandoned;
    return SignUpStatus::Unknown;
}

} // namespace

// There is no fallback to another address: when no id matches, the result is empty even if the
// user has addresses.
QString User::primaryEmailAddress() const {
    for (const EmailAddress& address : emailAddresses)
        if (address.id == primaryEmailAddressId)
            return address.emailAddress;
    return {};
}

std::optional<User> parseUser(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    User user;
    user.id = str(j, "id");
    user.primaryEmailAddressId = str(j, "primary_email_address_id");
    // Entries that are not objects are skipped, while an object lacking a field is kept with that
    // field empty.
    for (const json& address : arrayAt(j, "email_addresses"))
        if (address.is_object())
            user.emailAddresses.append({str(address, "id"), str(address, "email_address")});
    user.imageUrl = str(j, "image_url");
    user.hasImage = flag(j, "has_image");
    user.firstName = str(j, "first_name");
    user.lastName = str(j, "last_name");
    return user;
}

std::optional<QString> parseTokenJwt(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    QString jwt = str(j, "jwt");
    // A token without text counts as no token, so a lastActiveToken that is set is not empty.
    if (jwt.isEmpty())
        return std::nullopt;
    return jwt;
}

std::optional<Session> parseSession(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    Session session;
    session.id = str(j, "id");
    session.status = sessionStatus(str(j, "status"));
    if (const json* user = member(j, "user"))
        session.user = parseUser(*user);
    if (const json* token = member(j, "last_active_token"))
        session.lastActiveToken = parseTokenJwt(*token);
    session.expireAt = millis(j, "expire_at");
    session.lastActiveAt = millis(j, "last_active_at");
    return session;
}

std::optional<SignInAttempt> parseSignIn(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    SignInAttempt signIn;
    signIn.id = str(j, "id");
    signIn.status = signInStatus(str(j, "status"));
    signIn.identifier = str(j, "identifier");
    signIn.createdSessionId = str(j, "created_session_id");
    // Only the first e-mail code factor is used: with factors for a phone code, address A and
    // address B in that order, A is taken.
    for (const json& factor : arrayAt(j, "supported_second_factors"))
        if (factor.is_object() && str(factor, "strategy") == u"email_code") {
            signIn.secondFactorEmailAddressId = str(factor, "email_address_id");
            break;
        }
    return signIn;
}

std::optional<SignUpAttempt> parseSignUp(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    SignUpAttempt signUp;
    signUp.id = str(j, "id");
    signUp.status = signUpStatus(str(j, "status"));
    signUp.emailAddress = str(j, "email_address");
    for (const json& field : arrayAt(j, "unverified_fields"))
        if (field.is_string())
            signUp.unverifiedFields.append(QString::fromStdString(field.get<std::string>()));
    signUp.createdSessionId = str(j, "created_session_id");
    signUp.createdUserId = str(j, "created_user_id");
    return signUp;
}

std::optional<ProfileImage> parseImage(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    return ProfileImage{str(j, "id"), str(j, "name"), str(j, "public_url")};
}

std::optional<ClientState> parseClient(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    ClientState client;
    client.id = str(j, "id");
    // An entry that is not an object is dropped and the others keep their order, which
    // activeSession relies on for its fallback.
    for (const json& s : arrayAt(j, "sessions"))
        if (auto session = parseSession(s))
            client.sessions.append(std::move(*session));
    // A null "sign_in" gives nullptr here, so signIn stays unset when no attempt is in progress.
    if (const json* signIn = member(j, "sign_in"))
        client.signIn = parseSignIn(*signIn);
    if (const json* signUp = member(j, "sign_up"))
        client.signUp = parseSignUp(*signUp);
    client.lastActiveSessionId = str(j, "last_active_session_id");
    return client;
}

// The result points into client.sessions: it is valid only while that client lives and its list is
// unchanged.
const Session* activeSession(const ClientState& client) {
    const Session* firstActive = nullptr;
    for (const Session& session : client.sessions) {
        if (session.status != SessionStatus::Active)
            continue;
        // Returning at once lets the named session win over earlier active ones. With A and B
        // active and B named, B is returned; if the named session has ended, the loop runs on and
        // A is returned.
        if (!client.lastActiveSessionId.isEmpty() && session.id == client.lastActiveSessionId)
            return &session;
        if (!firstActive)
            firstActive = &session;
    }
    return firstActive;
}

// Looks only at the session activeSession picks: if that one has no user the answer is false, even
// when another active session has one.
bool isSignedIn(const ClientState& client) {
    const Session* session = activeSession(client);
    return session && session->user.has_value();
}

} // namespace identity
