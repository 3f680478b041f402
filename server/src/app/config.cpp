#include "app/config.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>

namespace lumiquill::server {
namespace {

struct Flag {
    std::string name;        // without the leading "--"
    std::string placeholder; // shown in the help
    std::string description;
    std::function<void(ServerConfig&, const std::string&)> apply; // throws std::invalid_argument
    bool testOnly = false; // refused, and left out of the help, unless the build takes a test clock
};

long long parseInteger(const std::string& text, long long min, long long max) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw std::invalid_argument("expected a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max));
    }
    return value;
}

#ifdef LUMIQUILL_TEST_CLOCK
constexpr bool kTestClock = true;
#else
constexpr bool kTestClock = false;
#endif

void applyClockOffset(ServerConfig& config, const std::string& value) {
    if (!kTestClock) {
        throw std::invalid_argument("this build runs on the system's clock only (a test clock needs a build "
                                    "with LUMIQUILL_TEST_CLOCK=ON)");
    }
    constexpr long long kTenYears = 10LL * 366 * 24 * 3600;
    config.clockOffsetSeconds = parseInteger(value, -kTenYears, kTenYears);
}

void applyListen(ServerConfig& config, const std::string& value) {
    const auto colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw std::invalid_argument("expected HOST:PORT");
    }
    std::string host = value.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    config.listenHost = host;
    config.listenPort = static_cast<int>(parseInteger(value.substr(colon + 1), 0, 65535));
}

std::string envName(const std::string& flag) {
    std::string name = "LUMIQUILL_";
    for (const char c : flag) {
        name.push_back(c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return name;
}

const std::vector<Flag>& flags() {
    static const std::vector<Flag> table = {
        {"listen", "HOST:PORT", "address to listen on (default 127.0.0.1:8080; port 0 picks a free one)",
         applyListen},
        {"data-dir", "DIR", "folder for the database and the identity stand-in's keys (required)",
         [](ServerConfig& c, const std::string& v) { c.dataDir = v; }},
        {"database-url", "URL",
         "postgresql://USER[:PASSWORD]@HOST[:PORT]/DB: keep data in PostgreSQL instead of SQLite "
         "in --data-dir (prefer the variable or a .pgpass file for a password)",
         [](ServerConfig& c, const std::string& v) { c.databaseUrl = v; }},
        {"public-url", "URL",
         "the server's own base URL as clients reach it (default http:// + listen address)",
         [](ServerConfig& c, const std::string& v) { c.publicUrl = v; }},
        {"identity-issuer", "URL", "issuer of a hosted identity service; turns the built-in stand-in off",
         [](ServerConfig& c, const std::string& v) { c.identityIssuer = v; }},
        {"identity-jwks-url", "URL", "JWKS address of the hosted identity service",
         [](ServerConfig& c, const std::string& v) { c.identityJwksUrl = v; }},
        {"identity-public-key", "PEMFILE", "PEM public key of the hosted identity service (instead of JWKS)",
         [](ServerConfig& c, const std::string& v) { c.identityPublicKey = v; }},
        {"time-zone", "ZONE", "IANA zone whose calendar days ?date= names (default the machine's zone)",
         [](ServerConfig& c, const std::string& v) { c.timeZone = v; }},
        {"max-highlights-per-day", "N", "highlights a user may capture per UTC day (default 100)",
         [](ServerConfig& c, const std::string& v) {
             c.maxHighlightsPerDay = static_cast<int>(parseInteger(v, 0, 1'000'000));
         }},
        {"max-summaries-per-day", "N", "summaries a user may request by hand per UTC day (default 10)",
         [](ServerConfig& c, const std::string& v) {
             c.maxSummariesPerDay = static_cast<int>(parseInteger(v, 0, 1'000'000));
         }},
        {"scheduler-tick-seconds", "N",
         "how often the background worker queues due summary e-mails and retries failed jobs (default 60)",
         [](ServerConfig& c, const std::string& v) {
             c.schedulerTickSeconds = static_cast<int>(parseInteger(v, 1, 86'400));
         }},
        {"job-lease-seconds", "N",
         "how long a background job stays with an instance before another may take it over (default 300)",
         [](ServerConfig& c, const std::string& v) {
             c.jobLeaseSeconds = static_cast<int>(parseInteger(v, 1, 86'400));
         }},
        {"summarizer-url", "URL",
         "OpenAI-compatible chat-completions endpoint that writes summaries (with --summarizer-model; the "
         "key comes from LUMIQUILL_SUMMARIZER_API_KEY); default: the built-in extractive summaries",
         [](ServerConfig& c, const std::string& v) { c.summarizerUrl = v; }},
        {"summarizer-model", "NAME", "model name sent to --summarizer-url",
         [](ServerConfig& c, const std::string& v) { c.summarizerModel = v; }},
        {"smtp-url", "URL",
         "smtp:// or smtps:// server for summary e-mails (credentials from LUMIQUILL_SMTP_USERNAME and "
         "LUMIQUILL_SMTP_PASSWORD); default: .eml files in --mail-outbox",
         [](ServerConfig& c, const std::string& v) { c.smtpUrl = v; }},
        {"mail-outbox", "DIR",
         "folder for summary e-mails when no --smtp-url is set (default DATA_DIR/outbox)",
         [](ServerConfig& c, const std::string& v) { c.mailOutbox = v; }},
        {"mail-from", "ADDRESS", "sender of summary e-mails (default Lumiquill <lumiquill@localhost>)",
         [](ServerConfig& c, const std::string& v) { c.mailFrom = v; }},
        {"max-body-bytes", "N", "largest request body accepted; larger ones get 413 (default 1048576)",
         [](ServerConfig& c, const std::string& v) {
             c.maxBodyBytes = static_cast<std::size_t>(parseInteger(v, 1024, 1LL << 30));
         }},
        {"max-import-bytes", "N", "largest file an import accepts; larger ones get 413 (default 67108864)",
         [](ServerConfig& c, const std::string& v) {
             c.maxImportBytes = static_cast<std::size_t>(parseInteger(v, 1024, 1LL << 30));
         }},
        {"database-connections", "N", "PostgreSQL connections this instance keeps open (default 32)",
         [](ServerConfig& c, const std::string& v) {
             c.databaseConnections = static_cast<int>(parseInteger(v, 1, 1'000));
         }},
        {"max-connections", "N", "open connections served at once; more get 503 (default 512)",
         [](ServerConfig& c, const std::string& v) {
             c.maxConnections = static_cast<int>(parseInteger(v, 1, 100'000));
         }},
        {"max-connections-per-address", "N",
         "open connections from one client address (an IPv6 /64); more from it get 503 (default 64)",
         [](ServerConfig& c, const std::string& v) {
             c.maxConnectionsPerAddress = static_cast<int>(parseInteger(v, 1, 100'000));
         }},
        {"request-timeout-seconds", "N",
         "time a client has to send one request's header and body; slower ones are closed (default 15)",
         [](ServerConfig& c, const std::string& v) {
             c.requestTimeoutSeconds = static_cast<int>(parseInteger(v, 1, 3'600));
         }},
        {"sign-up-verification", "on|off",
         "whether the identity stand-in mails a code to confirm a new account's address (default: on "
         "when --smtp-url is set)",
         [](ServerConfig& c, const std::string& v) {
             if (v != "on" && v != "off") {
                 throw std::invalid_argument("expected on or off");
             }
             c.signUpVerification = v == "on";
         }},
        {"sign-in-lock-seconds", "N",
         "how long the identity stand-in locks an account after repeated failed sign-ins from one source, "
         "or very many from any (default 900)",
         [](ServerConfig& c, const std::string& v) {
             c.signInLockSeconds = static_cast<int>(parseInteger(v, 1, 86'400));
         }},
        {"idle-timeout-seconds", "N",
         "a kept-alive connection with no request is closed after this (default 5)",
         [](ServerConfig& c, const std::string& v) {
             c.idleTimeoutSeconds = static_cast<int>(parseInteger(v, 1, 3'600));
         }},
        {"clock-offset-seconds", "N",
         "tests only: run the server's days, limits, schedules and jobs N seconds off the system's clock "
         "(session tokens keep the system's time)",
         applyClockOffset, true},
    };
    return table;
}

const Flag* findFlag(const std::string& name) {
    for (const Flag& flag : flags()) {
        if (flag.name == name) {
            return &flag;
        }
    }
    return nullptr;
}

std::string checkConsistency(const ServerConfig& config) {
    if (config.dataDir.empty()) {
        return "--data-dir is required";
    }
    const bool jwks = !config.identityJwksUrl.empty();
    const bool pem = !config.identityPublicKey.empty();
    if (config.hostedIdentity() && jwks == pem) {
        return "--identity-issuer needs exactly one of --identity-jwks-url and --identity-public-key";
    }
    if (jwks && config.identityJwksUrl.rfind("https://", 0) != 0 &&
        config.identityJwksUrl.rfind("http://127.0.0.1", 0) != 0 &&
        config.identityJwksUrl.rfind("http://localhost", 0) != 0) {
        return "--identity-jwks-url must be an https URL (plain http only on the loopback address)";
    }
    if (!config.hostedIdentity() && (jwks || pem)) {
        return "--identity-jwks-url and --identity-public-key need --identity-issuer";
    }
    if (config.summarizerUrl.empty() != config.summarizerModel.empty()) {
        return "--summarizer-url and --summarizer-model go together";
    }
    return {};
}

} // namespace

std::string ServerConfig::effectivePublicUrl(int boundPort) const {
    if (!publicUrl.empty()) {
        return publicUrl;
    }
    const bool ipv6 = listenHost.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + listenHost + "]" : listenHost) + ":" + std::to_string(boundPort);
}

ConfigParse parseConfig(const std::vector<std::string>& args, const EnvironmentLookup& environment) {
    std::map<std::string, std::string> values; // flag name -> value; the command line overrides
    for (const Flag& flag : flags()) {
        if (auto value = environment(envName(flag.name))) {
            values[flag.name] = *value;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            return {std::nullopt, true, {}};
        }
        if (arg.rfind("--", 0) != 0) {
            return {std::nullopt, false, "unexpected argument: " + arg};
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (!findFlag(name)) {
            return {std::nullopt, false, "unknown option: --" + name};
        }
        if (equals != std::string::npos) {
            values[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            values[name] = args[++i];
        } else {
            return {std::nullopt, false, "--" + name + " needs a value"};
        }
    }
    ServerConfig config;
    for (const auto& [name, value] : values) {
        try {
            findFlag(name)->apply(config, value);
        } catch (const std::invalid_argument& error) {
            return {std::nullopt, false, "--" + name + ": " + error.what()};
        }
    }
    if (std::string problem = checkConsistency(config); !problem.empty()) {
        return {std::nullopt, false, problem};
    }
    return {config, false, {}};
}

EnvironmentLookup processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
}

std::string helpText() {
    std::string text = "Usage: lumiquill-server --data-dir DIR [options]\n\n"
                       "Serves the Lumiquill REST API (and, unless a hosted identity service is named,\n"
                       "the built-in identity stand-in). Every option can also be set with the\n"
                       "environment variable shown; the command line wins.\n\n";
    for (const Flag& flag : flags()) {
        if (flag.testOnly && !kTestClock) {
            continue;
        }
        text += "  --" + flag.name + " " + flag.placeholder + "\n      " + flag.description + "\n      [" +
                envName(flag.name) + "]\n";
    }
    text += "  --help\n      show this text\n\nSIGINT or SIGTERM stops the server after the requests in "
            "flight.\n";
    return text;
}

bool testClockBuilt() {
    return kTestClock;
}

std::string redactDatabaseUrl(const std::string& url) {
    std::string redacted = url;
    // URL form: scheme://user:password@host... The last '@' before the query ends the credentials,
    // so an unencoded '@' or '/' in the password is still covered.
    const auto scheme = redacted.find("://");
    if (scheme != std::string::npos) {
        const auto userStart = scheme + 3;
        const auto at = redacted.rfind('@', redacted.find('?', userStart));
        const auto colon = redacted.find(':', userStart);
        if (at != std::string::npos && at > userStart && colon < at) {
            redacted.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // Query parameter (URL form) or keyword (key=value form): password=...
    for (auto at = redacted.find("password="); at != std::string::npos;
         at = redacted.find("password=", at + 1)) {
        const auto valueStart = at + 9;
        const auto valueEnd = redacted.find_first_of("& ", valueStart);
        redacted.replace(valueStart,
                         (valueEnd == std::string::npos ? redacted.size() : valueEnd) - valueStart, "***");
    }
    return redacted;
}

} // namespace lumiquill::server
