#include "identity/identity_setup.h"

#include "auth/jwks_fetch.h"
#include "auth/jwt_session_verifier.h"
#include "identity/code_mailer.h"
#include "identity/identity_standin.h"
#include "identity/signing_key_file.h"
#include "identity/sqlite_identity_store.h"

#include <fstream>
#include <sodium.h>
#include <sstream>
#include <stdexcept>

namespace lumiquill::server::identity {

namespace {

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace

EmbeddedIdentity createEmbeddedIdentity(const std::filesystem::path& dataDir, const std::string& publicUrl,
                                        const StandInSettings& settings) {
    // Must precede any use of libsodium. A repeated call returns 1, so only a negative result is a
    // failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    std::filesystem::create_directories(dataDir);
    // The key file is neither read nor created when the settings carry a key.
    auto key = settings.signingKey ? *settings.signingKey
                                   : loadOrCreateSigningKey(dataDir / "identity-signing-key.pem");
    auto store = std::make_shared<SqliteIdentityStore>(dataDir / "identity.sqlite3");
    StandInSettings effective = settings;
    if (!effective.mailer) {
        effective.mailer = std::make_shared<OutboxCodeMailer>(dataDir / "mail-outbox");
    }
    const std::string issuer = withoutTrailingSlash(publicUrl);
    auto standIn = std::make_shared<IdentityStandIn>(store, key, issuer, effective);
    auto keys = std::make_shared<auth::StaticKeyResolver>(key, standIn->keyId());
    auto verifier = std::make_shared<auth::JwtSessionVerifier>(auth::VerifierConfig{issuer, {}}, keys);
    return EmbeddedIdentity{standIn, verifier};
}

void deleteStandInUser(IdentityStandIn& standIn, const std::string& userId) {
    standIn.deleteUser(userId);
}

std::optional<std::string> standInUserEmail(IdentityStandIn& standIn, const std::string& userId) {
    return standIn.userEmail(userId);
}

std::shared_ptr<const SessionVerifier> createHostedVerifier(const HostedIdentityConfig& config) {
    if (config.issuer.empty()) {
        throw std::runtime_error("the identity service's issuer URL is not configured");
    }
    // Equal emptiness means none or both are set, and either case is refused.
    if (config.jwksUrl.empty() == config.publicKeyPemFile.empty()) {
        throw std::runtime_error("configure exactly one of a JWKS URL and a PEM public key file");
    }
    std::shared_ptr<const auth::KeyResolver> keys;
    if (!config.jwksUrl.empty()) {
        // The URL is captured by value because the resolver outlives this call and its config.
        keys = std::make_shared<auth::JwksKeyResolver>(
            [url = config.jwksUrl] { return auth::fetchJwksDocument(url); });
    } else {
        std::ifstream in(config.publicKeyPemFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that did not open leaves the stream false and ends in the same error as text that
        // holds no usable key.
        auto key = in ? auth::RsaKey::fromPublicPem(text.str()) : std::nullopt;
        if (!key) {
            throw std::runtime_error("cannot read an RSA public key from " +
                                     config.publicKeyPemFile.string());
        }
        keys = std::make_shared<auth::StaticKeyResolver>(*key);
    }
    auth::VerifierConfig verifierConfig{config.issuer, config.authorizedParties};
    return std::make_shared<auth::JwtSessionVerifier>(verifierConfig, keys);
}

} // namespace lumiquill::server::identity
