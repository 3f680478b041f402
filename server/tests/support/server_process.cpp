/*
 * Runs the server executable as a child process for tests and signs up users over its HTTP
 * interface. Construction picks a free port and a temporary data folder, starts the child and
 * returns only once `/health` answers 200. The process id is the shared state: a positive value
 * means a child that still has to be ended and reaped, and `stop`, `killHard` and a failed start
 * set it back to -1. The sign-up helpers work through a client for that server and pass along the
 * tokens it returns.
 */
#include "server_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef LUMIQUILL_SERVER_BINARY
#error "LUMIQUILL_SERVER_BINARY must name the server executable"
#endif

namespace lumiquill::server::testing {
namespace {

std::filesystem::path makeTempDir() {
    std::random_device random;
    auto path =
        std::filesystem::temp_directory_path() / ("lumiquill-server-test-" + std::to_string(random()));
    std::filesystem::create_directories(path);
    return path;
}

// Polls every 20 ms, because `waitpid` has no time limit of its own. Returns the exit code, or -1
// when a signal ended the child or it had to be killed at the limit; either way the child is
// reaped.
int waitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// In the child between fork and exec: only async-signal-safe calls.
void redirectOutputTo(const std::filesystem::path& file) {
    // Appending keeps the output from before a restart. The copies made by `dup2` stay open across
    // exec, while the original descriptor closes itself.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
    }
}

const std::string kApiVersion = "2026-05-12";

// Posts a form and returns the parsed JSON answer. No answer, or a status of 300 or more, throws
// with the details. `newClientToken` is written only if the response carries an Authorization
// header, so otherwise it keeps its old value.
nlohmann::json identityPost(httplib::Client& client, const std::string& path, const std::string& clientToken,
                            const httplib::Params& form, std::string* newClientToken = nullptr) {
    httplib::Headers headers = {{"Clerk-API-Version", kApiVersion}, {"Accept", "application/json"}};
    // The first call of a sign-up has no token yet and goes out without the header.
    if (!clientToken.empty()) {
        headers.emplace("Authorization", clientToken);
    }
    auto result = client.Post((path + "?_is_native=1").c_str(), headers, form);
    if (!result || result->status >= 300) {
        throw std::runtime_error(
            "identity call " + path +
            " failed: " + (result ? std::to_string(result->status) + " " + result->body : "no answer"));
    }
    if (newClientToken && result->has_header("Authorization")) {
        *newClientToken = result->get_header_value("Authorization");
    }
    return nlohmann::json::parse(result->body);
}

} // namespace

ServerProcess::ServerProcess(std::vector<std::string> extraArgs, std::filesystem::path outputFile)
    : dataDir_(makeTempDir())
    , extraArgs_(std::move(extraArgs))
    , outputFile_(std::move(outputFile))
    , port_(freeLoopbackPort()) {
    try {
        launch();
    } catch (...) {
        // No destructor runs for a half-made object: end the child and remove the folder here.
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
        throw;
    }
}

std::unique_ptr<ServerProcess> ServerProcess::onPostgres(const std::string& databaseUrl,
                                                         std::vector<std::string> extraArgs,
                                                         std::filesystem::path outputFile) {
    // Put in front, so the caller's own arguments follow the database URL.
    extraArgs.insert(extraArgs.begin(), {"--database-url", databaseUrl});
    // A server opens its whole pool at start, and dozens of test servers share one cluster at once: a
    // test that needs more connections than this names them.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--database-connections") == extraArgs.end()) {
        extraArgs.insert(extraArgs.end(), {"--database-connections", "8"});
    }
    auto server = std::make_unique<ServerProcess>(std::move(extraArgs), std::move(outputFile));
    // `launch` reads the URL from the arguments, so setting this after the start is early enough.
    server->databaseUrl_ = databaseUrl;
    return server;
}

ServerProcess::~ServerProcess() {
    // The server must be gone before its data folder is deleted, or it could still be writing
    // there.
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
}

// Uses the same port, folder and arguments each time, so a restarted server finds its earlier data
// and keeps its address.
void ServerProcess::launch() {
    // Built before the fork, leaving less work for the child.
    std::vector<std::string> args = {LUMIQUILL_SERVER_BINARY, "--listen",
                                     "127.0.0.1:" + std::to_string(port_), "--data-dir", dataDir_.string()};
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server must not outlive a test process that crashes or is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (!outputFile_.empty()) {
            redirectOutputTo(outputFile_);
        }
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // A failed fork leaves -1 in `pid_`, so a later `stop` has nothing to signal.
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    waitUntilHealthy();
}

void ServerProcess::waitUntilHealthy() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    httplib::Client probe("127.0.0.1", port_);
    // Keeps one probe that cannot connect from using up much of the 60 seconds.
    probe.set_connection_timeout(1);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto result = probe.Get("/health"); result && result->status == 200) {
            return;
        }
        int status = 0;
        // Notices an early exit at once instead of waiting for the deadline. This call also reaps
        // the child, so the id has to be forgotten: the system may reuse it, and `stop` would then
        // signal a stranger.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("lumiquill-server exited during start-up" + outputTail());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The child may still be running here and `pid_` is kept, so that `stop` can end it.
    throw std::runtime_error("lumiquill-server did not become healthy");
}

// What a server writing to a file said last, for the reason it did not start.
std::string ServerProcess::outputTail() const {
    if (outputFile_.empty()) {
        return {}; // it went to the caller's output, where it already shows
    }
    std::ifstream in(outputFile_);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Keeps the last 2000 bytes: a log of 5000 starts at byte 3000, a shorter one is shown whole.
    return ":\n" + text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
}

// A new client for each call, owned by the caller, with limits in seconds. It holds only the
// address and port, so it can be used again after a restart.
std::unique_ptr<httplib::Client> ServerProcess::client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    client->set_write_timeout(30);
    return client;
}

// Simulates a crash: the server gets no chance to finish its work, and the data folder stays. A
// following `restart` finds no child to stop and launches on that same data.
void ServerProcess::killHard() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

int ServerProcess::stop() {
    // With no child there is nothing to wait for, so calling this twice, or after `killHard`, is
    // harmless.
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, SIGTERM);
    const int status = waitForExit(pid_, std::chrono::seconds(30));
    pid_ = -1;
    return status;
}

// The exit code of the old server is dropped; a test that cares about it calls `stop` itself
// first.
void ServerProcess::restart() {
    stop();
    launch();
}

SignedUpUser signUpUser(const ServerProcess& server, const std::string& email, const std::string& password) {
    auto client = server.client();
    SignedUpUser user;
    user.email = email;
    // Must come first: the answer's header brings the client token that the sign-up below sends.
    identityPost(*client, "/v1/client", "", {}, &user.clientToken);
    const auto signUp = identityPost(*client, "/v1/client/sign_ups", user.clientToken,
                                     {{"email_address", email}, {"password", password}});
    const auto& response = signUp.at("response");
    // A missing status counts as incomplete too, and the whole answer goes into the message.
    if (response.value("status", "") != "complete") {
        throw std::runtime_error("sign-up did not complete: " + signUp.dump());
    }
    user.sessionId = response.at("created_session_id");
    user.userId = response.at("created_user_id");
    // Comes last because it needs the client token and session id filled in above.
    user.sessionToken = freshSessionToken(server, user);
    return user;
}

// Asks the server for a session token on each call, so a test can get another one without signing
// up again.
std::string freshSessionToken(const ServerProcess& server, const SignedUpUser& user) {
    auto client = server.client();
    const auto token =
        identityPost(*client, "/v1/client/sessions/" + user.sessionId + "/tokens", user.clientToken, {});
    return token.at("jwt");
}

} // namespace lumiquill::server::testing
