#include "app/identity_wiring.h"

#include "identity/code_mailer.h"
#include "identity/identity_setup.h"
#include "mail/mailer_setup.h"

namespace lumiquill::server {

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
    identity::EmbeddedIdentity embedded =
        identity::createEmbeddedIdentity(config.dataDir, publicUrl, settings);
    wiring.verifier = embedded.verifier;
    wiring.registerRoutes = [standIn = embedded.standIn](Router& router) {
        identity::registerIdentityRoutes(router, *standIn);
    };
    wiring.deleteUser = [standIn = embedded.standIn](const std::string& userId) {
        identity::deleteStandInUser(*standIn, userId);
    };
    return wiring;
}

} // namespace lumiquill::server
