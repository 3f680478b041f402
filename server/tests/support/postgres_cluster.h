#pragma once
// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, trust authentication,
// listening on 127.0.0.1 at a free port and on a private socket folder. Stopped and removed at the
// end. When the tests run as root, the server programs run as the `postgres` user.

#include <filesystem>
#include <string>

namespace lumiquill::server::testing {

// Tests skip fsync for speed; a benchmark pays what a real installation pays.
enum class DiskSync { Skip, Full };

class PostgresCluster {
public:
    // Throws std::runtime_error (with the programs' output) when PostgreSQL is missing or does not start.
    explicit PostgresCluster(DiskSync sync = DiskSync::Skip);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Creates an empty database and returns its postgresql:// URL.
    std::string createDatabase();

private:
    void stop() noexcept;

    std::filesystem::path root_; // holds data/, the socket and the logs
    std::filesystem::path bin_;
    int port_ = 0;
    bool running_ = false;
    int databases_ = 0;
};

// One cluster for the whole test program, started on first use and stopped when the tests end.
PostgresCluster& sharedPostgresCluster();

} // namespace lumiquill::server::testing
