#pragma once
// Rows of the stand-in's store. Times are milliseconds since the epoch.

#include <cstdint>
#include <string>

namespace lumiquill::server::identity {

using Millis = std::int64_t;

struct UserRecord {
    std::string id;
    std::string emailId;
    std::string email; // lower case
    std::string passwordHash;
    std::string firstName;
    std::string lastName;
    std::string imageId; // empty without a profile image
    Millis createdAt = 0;
    Millis updatedAt = 0;
    Millis lastSignInAt = 0;
};

struct ClientRecord {
    std::string id;
    std::string rotatingToken;         // the secret inside the current client token
    std::string previousRotatingToken; // still accepted, for requests sent before a rotation
    std::string lastActiveSessionId;
    std::string signInId;
    std::string signUpId;
    Millis createdAt = 0;
    Millis updatedAt = 0;
};

struct SessionRecord {
    std::string id;
    std::string clientId;
    std::string userId;
    std::string status; // active, ended, removed (expired is derived from expireAt)
    Millis createdAt = 0;
    Millis updatedAt = 0;
    Millis lastActiveAt = 0;
    Millis expireAt = 0;
};

// An e-mailed one-time code, kept as a hash.
struct EmailCode {
    std::string codeHash;
    Millis expireAt = 0;
    int attempts = 0;
};

struct SignInRecord {
    std::string id;
    std::string clientId;
    std::string identifier;
    std::string userId;
    std::string status; // needs_identifier, needs_first_factor, needs_second_factor, complete
    EmailCode code;     // second factor
    std::string createdSessionId;
    Millis createdAt = 0;
    Millis updatedAt = 0;
};

struct SignUpRecord {
    std::string id;
    std::string clientId;
    std::string email;
    std::string passwordHash;
    std::string status;             // missing_requirements, complete
    std::string verificationStatus; // unverified, verified
    EmailCode code;
    std::string createdUserId;
    std::string createdSessionId;
    Millis createdAt = 0;
    Millis updatedAt = 0;
};

struct ImageRecord {
    std::string id;
    std::string userId;
    std::string contentType;
    std::string data;
    Millis createdAt = 0;
};

} // namespace lumiquill::server::identity
