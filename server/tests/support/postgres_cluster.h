#pragma once
// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, trust authentication,
// listening on 127.0.0.1 at a free port and on a private socket folder. Stopped and removed at the
// end. When the tests run as root, the server programs run as the `postgres` user.
// A test run can share one cluster between its test programs: `startShared` starts one that outlives
// the program and notes where it is in a file, `attach` reaches it from another program (which then
// never stops it), `stopShared` ends it.

#include <filesystem>
#include <memory>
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

    // Creates an empty database, named uniquely across the programs sharing the cluster, and returns its
    // postgresql:// URL.
    std::string createDatabase();

    // Starts a cluster that keeps running after this program ends and writes its place to `noteFile`;
    // stops one left there by an interrupted run first.
    static void startShared(const std::filesystem::path& noteFile);
    // Stops and removes the cluster that `noteFile` names, and the note.
    static void stopShared(const std::filesystem::path& noteFile);
    // The running cluster that `noteFile` names; throws std::runtime_error when there is none.
    static std::unique_ptr<PostgresCluster> attach(const std::filesystem::path& noteFile);

private:
    enum class Ownership { Owned, Attached };
    PostgresCluster(std::filesystem::path root, int port);
    void start(DiskSync sync, int maxConnections);
    void stop() noexcept;

    std::filesystem::path root_; // holds data/, the socket and the logs
    std::filesystem::path bin_;
    int port_ = 0;
    bool running_ = false;
    int databases_ = 0;
    Ownership ownership_ = Ownership::Owned;
};

// One cluster for the whole test program: the test run's shared cluster when the variable
// LUMIQUILL_TEST_POSTGRES names its note file (the CTest fixture sets it), else one of the program's own,
// started on first use and stopped when the tests end.
PostgresCluster& sharedPostgresCluster();

} // namespace lumiquill::server::testing
