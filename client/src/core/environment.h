#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

// The program's environment configuration, read from the environment file packaged in the resources
// as ":/.env" (lines KEY=VALUE). Only API_HOST, CLERK_PK and SUPPORT_EMAIL are read; a missing key is
// simply absent.
// The process environment variables LUMIQUILL_API_HOST and LUMIQUILL_CLERK_PK, when set and not empty,
// override the file's values.

// Raised when the environment file is missing, empty or not loaded.
class EnvironmentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Environment {
public:
    // Loads ":/.env" unless already loaded. Throws EnvironmentError when the file is missing or empty.
    // main() calls this first so that a broken build stops before any window is shown.
    static void load();

    // Test seam: use `text` as the content of the environment file, replacing whatever was loaded.
    // Call it before the code under test reads ENV (for example to point API_HOST at a test server).
    // Throws EnvironmentError for empty text, like a real empty file.
    static void loadForTesting(const QByteArray& text);

    // Values, read at first use (loading the file if needed; may throw EnvironmentError).
    std::optional<QString> apiHost() const;
    std::optional<QString> clerkPublishableKey() const;
    // The address the legal texts give for questions; part of the packaged file only.
    std::optional<QString> supportEmail() const;

    // Parses KEY=VALUE lines; blank lines and lines starting with '#' are skipped, surrounding
    // quotes of a value are removed. Exposed for tests.
    static std::optional<QString> valueOf(const QByteArray& text, const QString& key);
};

// The app-wide configuration: ENV.apiHost(), ENV.clerkPublishableKey().
inline constexpr Environment ENV{};
