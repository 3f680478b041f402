#pragma once
// The server's settings, from command-line flags and LUMIQUILL_<FLAG> environment variables (a flag
// given on the command line wins).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

struct ServerConfig {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;
    std::filesystem::path dataDir;
    std::string databaseUrl; // empty: SQLite in dataDir; else a PostgreSQL URL (may hold a password)
    std::string publicUrl;   // empty: "http://" + the listen address
    std::string identityIssuer;
    std::string identityJwksUrl;
    std::filesystem::path identityPublicKey;
    std::string timeZone; // empty: the machine's zone
    int maxHighlightsPerDay = 100;
    int maxSummariesPerDay = 10;
    std::size_t maxBodyBytes = 1024 * 1024;
    std::size_t maxImportBytes = 64 << 20; // the body of an import, which other routes' limit would refuse
    int maxConnections = 512;
    int maxConnectionsPerAddress = 64;      // of them from one client address (an IPv6 /64)
    int databaseConnections = 32;           // PostgreSQL connections per instance
    int requestTimeoutSeconds = 15;         // header and body of one request
    int idleTimeoutSeconds = 5;             // a kept-alive connection with no request
    int signInLockSeconds = 900;            // how long the stand-in locks an account after repeated failures
    std::optional<bool> signUpVerification; // unset: on exactly when smtpUrl is set
    int schedulerTickSeconds = 60;          // how often the worker looks for due e-mails and retries
    int jobLeaseSeconds = 300;              // how long a job stays with an instance that stopped answering
    std::string summarizerUrl;              // both set: summaries by a chat-completions endpoint
    std::string summarizerModel;
    std::string smtpUrl;              // empty: summary e-mails go to mailOutbox as .eml files
    std::filesystem::path mailOutbox; // empty: <dataDir>/outbox
    std::string mailFrom = "Lumiquill <lumiquill@localhost>";
    long long clockOffsetSeconds = 0; // non-zero only in a test-clock build: "now" is moved by this much

    bool hostedIdentity() const { return !identityIssuer.empty(); }
    // publicUrl, or the URL of the listen address with the given (actually bound) port.
    std::string effectivePublicUrl(int boundPort) const;
};

struct ConfigParse {
    std::optional<ServerConfig> config; // set when the arguments are usable
    bool helpRequested = false;
    std::string error; // set when neither
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// args excludes the program name.
ConfigParse parseConfig(const std::vector<std::string>& args, const EnvironmentLookup& environment);

// The process environment.
EnvironmentLookup processEnvironment();

std::string helpText();

// Whether this build takes --clock-offset-seconds (the LUMIQUILL_TEST_CLOCK option); a build without it
// refuses the flag and its variable, so a production server always runs on the system's clock.
bool testClockBuilt();

// The URL with any password replaced by "***", for logs and messages.
std::string redactDatabaseUrl(const std::string& url);

} // namespace lumiquill::server
