#pragma once
// Test support: runs the real lumiquill-server binary on a free loopback port with its own
// temporary data folder, and talks to it over HTTP only.

#include "free_port.h"

#include <filesystem>
#include <httplib.h>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumiquill::server::testing {

class ServerProcess {
public:
    // Starts the server and waits until GET /health answers. extraArgs are appended to
    // --listen and --data-dir. The server's output (its access log) goes to outputFile, appended,
    // or else where the caller's goes. Throws std::runtime_error when it does not come up.
    explicit ServerProcess(std::vector<std::string> extraArgs = {}, std::filesystem::path outputFile = {});
    // Keeps its records in a PostgreSQL database instead of SQLite in the data folder. Instances may
    // share one URL; each still has its own data folder, and so its own identity stand-in.
    static std::unique_ptr<ServerProcess> onPostgres(const std::string& databaseUrl,
                                                     std::vector<std::string> extraArgs = {},
                                                     std::filesystem::path outputFile = {});
    ~ServerProcess(); // SIGTERM, then removes the data folder
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Empty when the server keeps its records in SQLite.
    const std::string& databaseUrl() const { return databaseUrl_; }
    // A client for this server, with generous time-outs.
    std::unique_ptr<httplib::Client> client() const;

    // SIGKILL: no chance to flush or close anything.
    void killHard();
    // SIGTERM and wait; returns the exit status (or -1).
    int stop();
    // Starts the binary again on the same port and data folder.
    void restart();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

private:
    void launch();
    void waitUntilHealthy();
    std::string outputTail() const;

    std::filesystem::path dataDir_;
    std::vector<std::string> extraArgs_;
    std::string databaseUrl_;
    std::filesystem::path outputFile_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// Signs a new user up through the server's identity stand-in and returns a session token (JWT).
struct SignedUpUser {
    std::string email;
    std::string userId;
    std::string sessionId;
    std::string clientToken; // the stand-in's client token, for further identity calls
    std::string sessionToken;
};
SignedUpUser signUpUser(const ServerProcess& server, const std::string& email,
                        const std::string& password = "correct horse battery staple");

// A fresh session token for a signed-up user's session.
std::string freshSessionToken(const ServerProcess& server, const SignedUpUser& user);

} // namespace lumiquill::server::testing
