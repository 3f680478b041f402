/*
 * Runs a real PostgreSQL server for tests by calling its command line programs as child processes.
 * A cluster gets its own root folder for data, socket and logs; `start` fills it and brings the
 * server up, `createDatabase` adds databases, and `stop` ends the server and deletes the folder.
 * Ownership decides what the destructor does: an owned cluster is stopped, an attached one is left
 * running. Sharing between programs rests on a note file with the root on its first line and the
 * port on its second.
 */
#include "postgres_cluster.h"

#include "free_port.h"

#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <pwd.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lumiquill::server::testing {
namespace fs = std::filesystem;
namespace {

// LUMIQUILL_PG_BINDIR, else the newest /usr/lib/postgresql/<version>/bin holding initdb.
fs::path serverBinDir() {
    // A configured folder is taken as it is and the search is skipped.
    if (const char* configured = std::getenv("LUMIQUILL_PG_BINDIR")) {
        return configured;
    }
    fs::path best;
    int bestVersion = -1;
    // With an error code a missing folder yields an empty loop instead of an exception, so the
    // clearer message below is the one thrown.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string name = entry.path().filename().string();
        // Versions are compared as numbers: 16 beats 9, which a comparison of text would get
        // wrong.
        const int version = std::atoi(name.c_str());
        if (version > bestVersion && fs::exists(entry.path() / "bin" / "initdb")) {
            best = entry.path() / "bin";
            bestVersion = version;
        }
    }
    if (best.empty()) {
        throw std::runtime_error("PostgreSQL server programs not found (install postgresql or set "
                                 "LUMIQUILL_PG_BINDIR)");
    }
    return best;
}

bool runningAsRoot() {
    return geteuid() == 0;
}

// Runs a program with its output going to `log`; throws with that output when it fails.
void run(std::vector<std::string> args, const fs::path& log) {
    if (runningAsRoot()) {
        // initdb and postgres refuse to run as root.
        args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // Appending keeps the output of earlier runs, so a log shared by several calls, such as
        // pg_ctl.log, shows all start attempts and the stop.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
        }
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails. `_exit` leaves without running the parent's exit handlers
        // or flushing its copied buffers, and 127 makes the parent throw.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(log);
        std::stringstream output;
        output << in.rdbuf();
        // As root the list starts with runuser, -u, postgres, --, so the program's own name is at
        // index 4.
        throw std::runtime_error(args[runningAsRoot() ? 4 : 0] + " failed:\n" + output.str());
    }
}

void handToPostgresUser(const fs::path& path) {
    const passwd* user = getpwnam("postgres");
    if (!user) {
        throw std::runtime_error("running as root needs a `postgres` user to run the server as");
    }
    if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) {
        throw std::runtime_error("cannot hand " + path.string() + " to the postgres user");
    }
}

// A private folder for a new cluster, handed to the postgres user when running as root.
fs::path newRoot() {
    std::random_device random;
    const fs::path root = fs::temp_directory_path() / ("lumiquill-pg-" + std::to_string(random()));
    fs::create_directories(root);
    try {
        fs::permissions(root, fs::perms::owner_all);
        if (runningAsRoot()) {
            // The folder is open to its owner alone, so without this change of owner the server
            // programs could not enter it.
            handToPostgresUser(root);
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        throw;
    }
    return root;
}

} // namespace

// Port 0 says that no server runs yet. The delegated constructor has finished by the time the body
// runs, so an exception from `start` also runs the destructor; its second `stop` then finds
// nothing running and no folder left.
PostgresCluster::PostgresCluster(DiskSync sync)
    : PostgresCluster(newRoot(), 0) {
    ownership_ = Ownership::Owned;
    // PostgreSQL's own default of connections: two instances with their default pools fit.
    start(sync, 100);
}

// Begins as attached, so that a cluster is stopped and deleted only after a caller has claimed it
// by setting the ownership.
PostgresCluster::PostgresCluster(fs::path root, int port)
    : root_(std::move(root))
    , bin_(serverBinDir())
    , port_(port)
    , running_(port != 0)
    , ownership_(Ownership::Attached) {}

void PostgresCluster::start(DiskSync sync, int maxConnections) {
    try {
        const fs::path data = root_ / "data";
        // Done once, outside the retry loop: another port needs a new server start, not a new data
        // folder.
        run({(bin_ / "initdb").string(), "-D", data.string(), "-U", "postgres", "--auth=trust", "-E", "UTF8",
             "--locale=C", "--no-sync"},
            root_ / "initdb.log");
        // Another program may take the port between choosing and binding it: try a few.
        for (int attempt = 0;; ++attempt) {
            port_ = freeLoopbackPort();
            // One string, which pg_ctl passes on to the server. The socket goes into the root
            // folder, where `createDatabase` looks for it.
            const std::string options = "-c listen_addresses=127.0.0.1 -k " + root_.string() + " -p " +
                                        std::to_string(port_) +
                                        " -c max_connections=" + std::to_string(maxConnections) +
                                        (sync == DiskSync::Skip ? " -c fsync=off" : "");
            try {
                // With -w the call returns once the server is ready or 60 seconds have passed, so
                // success means that clients can connect.
                run({(bin_ / "pg_ctl").string(), "-D", data.string(), "-w", "-t", "60", "-l",
                     (root_ / "server.log").string(), "-o", options, "start"},
                    root_ / "pg_ctl.log");
                break;
            } catch (const std::runtime_error& error) {
                // Attempts 0 and 1 are followed by another port; the third failure is final. The
                // server log is read into the message here because the handler below deletes the
                // folder that holds it.
                if (attempt == 2) {
                    std::ifstream in(root_ / "server.log");
                    std::stringstream log;
                    log << in.rdbuf();
                    throw std::runtime_error(std::string(error.what()) + "\nserver log:\n" + log.str());
                }
            }
        }
        // Set only after a successful start, so that `stop` does not call pg_ctl for a server that
        // never came up.
        running_ = true;
    } catch (...) {
        stop();
        throw;
    }
}

void PostgresCluster::startShared(const fs::path& noteFile) {
    if (fs::exists(noteFile)) {
        stopShared(noteFile);
    }
    PostgresCluster cluster(newRoot(), 0);
    cluster.ownership_ = Ownership::Owned; // until the note is written
    // Several test programs at once (ctest runs twice as many as there are cores), each server with its
    // own pool.
    cluster.start(DiskSync::Skip, 500);
    std::ofstream note(noteFile, std::ios::trunc);
    note << cluster.root_.string() << '\n' << cluster.port_ << '\n';
    // Closing flushes the buffer, so a failed write shows in the check that follows. If that
    // throws, the cluster is still owned and goes away with this scope.
    note.close();
    if (!note) {
        throw std::runtime_error("cannot write " + noteFile.string());
    }
    // From here on the destructor leaves the server running for the other programs.
    cluster.ownership_ = Ownership::Attached;
}

void PostgresCluster::stopShared(const fs::path& noteFile) {
    try {
        // The returned pointer is a temporary: it is destroyed at the end of this statement, and
        // the destructor, now seeing an owned cluster, stops the server and removes its folder.
        attach(noteFile)->ownership_ = Ownership::Owned; // stopped as it goes
    } catch (const std::runtime_error&) {
        // Nothing runs there: only the note is left to remove.
    }
    std::error_code ignored;
    fs::remove(noteFile, ignored);
}

std::unique_ptr<PostgresCluster> PostgresCluster::attach(const fs::path& noteFile) {
    std::ifstream note(noteFile);
    std::string root;
    int port = 0;
    // Checks the note and the data folder, not whether the server answers.
    if (!std::getline(note, root) || !(note >> port) || port <= 0 || !fs::exists(fs::path(root) / "data")) {
        throw std::runtime_error("no shared PostgreSQL cluster is noted in " + noteFile.string() +
                                 " (start it with: lumiquill_test_postgres start " + noteFile.string() + ")");
    }
    // `std::make_unique` cannot reach the private constructor, hence the plain `new`.
    return std::unique_ptr<PostgresCluster>(new PostgresCluster(root, port));
}

PostgresCluster::~PostgresCluster() {
    if (ownership_ == Ownership::Owned) {
        stop();
    }
}

// Called from a destructor and from a catch block, so errors are reported and not thrown.
void PostgresCluster::stop() noexcept {
    try {
        if (running_) {
            // Cleared before the attempt, so a failed stop is not tried again by a later call.
            running_ = false;
            // Immediate mode skips the orderly shutdown, which would be wasted on data that is
            // deleted right after.
            run({(bin_ / "pg_ctl").string(), "-D", (root_ / "data").string(), "-w", "-m", "immediate",
                 "stop"},
                root_ / "pg_ctl.log");
        }
    } catch (const std::exception& error) {
        std::cerr << "could not stop the test PostgreSQL cluster: " << error.what() << '\n';
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string PostgresCluster::createDatabase() {
    // The counter belongs to this object, so the process id keeps programs on one cluster apart:
    // process 4321 gets lumiquill_test_4321_1, then lumiquill_test_4321_2.
    const std::string name =
        "lumiquill_test_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    run({(bin_ / "createdb").string(), "-h", root_.string(), "-p", std::to_string(port_), "-U", "postgres",
         name},
        root_ / "createdb.log");
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

} // namespace lumiquill::server::testing
