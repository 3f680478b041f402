#include "app/identity_wiring.h"

#include "identity/identity_setup.h"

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
    identity::EmbeddedIdentity embedded = identity::createEmbeddedIdentity(config.dataDir, publicUrl);
    wiring.verifier = embedded.verifier;
    wiring.registerRoutes = [standIn = embedded.standIn](Router& router) {
        identity::registerIdentityRoutes(router, *standIn);
    };
    return wiring;
}

} // namespace lumiquill::server
