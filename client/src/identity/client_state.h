#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace identity {

// The identity service's objects, reduced to the fields the program reads. Times are milliseconds since
// the epoch, as the service sends them.

struct EmailAddress {
    QString id;
    QString emailAddress;
};

struct User {
    QString id;
    QString primaryEmailAddressId;
    QList<EmailAddress> emailAddresses;
    QString imageUrl;
    bool hasImage = false;
    QString firstName;
    QString lastName;

    // The address whose id is primaryEmailAddressId, or empty.
    QString primaryEmailAddress() const;
};

enum class SessionStatus { Active, Pending, Ended, Expired, Removed, Abandoned, Revoked, Unknown };

struct Session {
    QString id;
    SessionStatus status = SessionStatus::Unknown;
    std::optional<User> user;
    std::optional<QString> lastActiveToken; // the JWT text
    qint64 expireAt = 0;
    qint64 lastActiveAt = 0;
};

enum class SignInStatus {
    Complete,
    NeedsIdentifier,
    NeedsFirstFactor,
    NeedsSecondFactor,
    NeedsClientTrust,
    Unknown
};

struct SignInAttempt {
    QString id;
    SignInStatus status = SignInStatus::Unknown;
    QString identifier;
    QString createdSessionId;
    // The e-mail address a second-factor code goes to, when the sign-in offers an e-mail code.
    QString secondFactorEmailAddressId;
};

enum class SignUpStatus { Complete, MissingRequirements, Abandoned, Unknown };

struct SignUpAttempt {
    QString id;
    SignUpStatus status = SignUpStatus::Unknown;
    QString emailAddress;
    QStringList unverifiedFields;
    QString createdSessionId;
    QString createdUserId;
};

struct ProfileImage {
    QString id;
    QString name;
    QString publicUrl;
};

// One device's standing with the service: its sessions and any sign-in or sign-up in progress.
struct ClientState {
    QString id;
    QList<Session> sessions;
    std::optional<SignInAttempt> signIn;
    std::optional<SignUpAttempt> signUp;
    QString lastActiveSessionId;
};

// Parsers for the objects above. They accept missing or null fields (leaving defaults) and ignore
// fields they do not know; a value of the wrong kind where an object is required gives nothing.
std::optional<ClientState> parseClient(const nlohmann::json& json);
std::optional<Session> parseSession(const nlohmann::json& json);
std::optional<User> parseUser(const nlohmann::json& json);
std::optional<SignInAttempt> parseSignIn(const nlohmann::json& json);
std::optional<SignUpAttempt> parseSignUp(const nlohmann::json& json);
std::optional<ProfileImage> parseImage(const nlohmann::json& json);
// The "jwt" of a token object ({"object":"token","jwt":"..."}).
std::optional<QString> parseTokenJwt(const nlohmann::json& json);

// The session in use: the one named by lastActiveSessionId if it is active, otherwise the first active
// session in the client's order, otherwise none.
const Session* activeSession(const ClientState& client);

// Signed in means an active session that carries a user.
bool isSignedIn(const ClientState& client);

} // namespace identity
