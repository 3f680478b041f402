#pragma once
// Behaviour switches of the identity stand-in.

#include "auth/rsa_key.h"
#include "identity/sign_in_throttle.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace lumiquill::server::identity {

class CodeMailer;

enum class PasswordHashCost {
    Interactive, // libsodium's interactive Argon2id limits (production)
    Minimum,     // the smallest limits libsodium allows (tests only)
};

struct StandInSettings {
    // Sign-ups stay "missing_requirements" until the e-mail code is verified. Turn on when real mail
    // delivery (SMTP) is configured.
    bool verifyEmailAtSignUp = false;
    // A password sign-in on a client where the user never had a session asks for an e-mailed code.
    bool emailCodeOnNewClient = false;
    bool singleSessionMode = false;
    std::size_t passwordMinLength = 8;
    PasswordHashCost passwordHashCost = PasswordHashCost::Interactive;
    std::size_t maxProfileImageBytes = 10 * 1024 * 1024;
    // Back-off and lock-out of failing sign-ins, limits on e-mailed codes.
    ThrottlePolicy throttle;
    // The key that signs session tokens when instances share one (kept in their database); unset:
    // the data folder's own key file.
    std::optional<auth::RsaKey> signingKey;
    // Delivers verification codes; null = .eml files in <dataDir>/mail-outbox.
    std::shared_ptr<CodeMailer> mailer;
};

} // namespace lumiquill::server::identity
