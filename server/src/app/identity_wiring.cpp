#include "app/identity_wiring.h"

#include "identity/code_mailer.h"
#include "identity/identity_setup.h"
#include "mail/mailer_setup.h"
#include "store/pg_shared_value.h"

#include <iostream>
#include <stdexcept>

namespace lumiquill::server {

namespace {

// On PostgreSQL, with a passphrase to encrypt it, the stand-in's signing key lives in the database, so
// every instance signs and accepts the same tokens. Without a passphrase each instance keeps its own
// key file: a private key is never stored in the clear.
std::optional<auth::RsaKey> sharedSigningKey(const ServerConfig& config) {
    const auto passphrase = processEnvironment()("LUMIQUILL_IDENTITY_KEY_PASSPHRASE");
    if (config.databaseUrl.empty() || !passphrase || passphrase->empty()) {
        if (!config.databaseUrl.empty()) {
            std::cout
                << "lumiquill-server: the identity stand-in's signing key stays in this instance's data "
                   "folder; set LUMIQUILL_IDENTITY_KEY_PASSPHRASE to share it through PostgreSQL"
                << std::endl;
        }
        return std::nullopt;
    }
    const std::string pem = loadOrCreateSharedValue(config.databaseUrl, "identity_signing_key", [&] {
        return auth::RsaKey::generate().encryptedPrivatePem(*passphrase);
    });
    auto key = auth::RsaKey::fromEncryptedPrivatePem(pem, *passphrase);
    if (!key) {
        throw std::runtime_error("the identity signing key in the database does not open with "
                                 "LUMIQUILL_IDENTITY_KEY_PASSPHRASE");
    }
    return key;
}

} // namespace

IdentityWiring wireIdentity(const ServerConfig& config, const std::string& publicUrl) {
    IdentityWiring wiring;
    if (config.hostedIdentity()) {
        identity::HostedIdentityConfig hosted;
        hosted.issuer = config.identityIssuer;
        hosted.jwksUrl = config.identityJwksUrl;
        hosted.publicKeyPemFile = config.identityPublicKey;
        wiring.verifier = identity::createHostedVerifier(hosted);
        return wiring;
    }
    identity::StandInSettings settings;
    settings.throttle.lockFor = std::chrono::seconds(config.signInLockSeconds);
    // With real mail delivery, new accounts confirm their address with a mailed code (as the
    // identity service does when it can mail), unless turned off.
    settings.verifyEmailAtSignUp = config.signUpVerification.value_or(!config.smtpUrl.empty());
    if (!config.smtpUrl.empty()) {
        std::shared_ptr<Mailer> mailer =
            makeMailer({config.smtpUrl, config.mailOutbox, config.mailFrom}, processEnvironment());
        settings.mailer = std::make_shared<identity::TransportCodeMailer>(std::move(mailer));
    }
    settings.signingKey = sharedSigningKey(config);
    identity::EmbeddedIdentity embedded =
        identity::createEmbeddedIdentity(config.dataDir, publicUrl, settings);
    wiring.verifier = embedded.verifier;
    wiring.registerRoutes = [standIn = embedded.standIn](Router& router) {
        identity::registerIdentityRoutes(router, *standIn);
    };
    wiring.deleteUser = [standIn = embedded.standIn](const std::string& userId) {
        identity::deleteStandInUser(*standIn, userId);
        return true;
    };
    // Sign-up makes a user only once its address is verified (or when verification is off).
    wiring.verifiedEmail = [standIn = embedded.standIn](const Principal& user) {
        return identity::standInUserEmail(*standIn, user.userId);
    };
    return wiring;
}

} // namespace lumiquill::server
