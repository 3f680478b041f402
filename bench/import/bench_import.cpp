// Imports into the real lumiquill-server, on SQLite and on a throwaway PostgreSQL cluster that syncs to
// disk as an installed one does. Prints, for each store:
//  - the time to answer a 10,000-row CSV and a 5,000-record clippings file, each into a new account;
//  - the same CSV again (every row a duplicate);
//  - how far a 60 MiB CSV raises the server's resident memory (its peak during the import against
//    its resident size before).
// Usage: bench_import [--store sqlite|postgresql]

#include "generated_files.h"
#include "postgres_cluster.h"
#include "raw_connection.h"
#include "server_process.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace lumiquill::bench {
namespace {

using server::testing::ServerProcess;
using server::testing::statusKilobytes;

// The default limits hold every file here: 64 MiB a file, 200,000 rows an account a day.
const std::vector<std::string> kServerArgs = {"--time-zone", "UTC"};

struct Timed {
    double seconds = 0;
    nlohmann::json answer;
};

Timed timedImport(const ServerProcess& server, const std::string& token, const std::string& file) {
    const auto client = server.client();
    client->set_read_timeout(600, 0);
    client->set_write_timeout(600, 0);
    const auto start = std::chrono::steady_clock::now();
    const auto result = client->Post("/api/v1/imports", {{"Authorization", "Bearer " + token}}, file,
                                     "application/octet-stream");
    const auto end = std::chrono::steady_clock::now();
    if (!result || result->status != 200) {
        throw std::runtime_error("import failed: " + (result ? result->body : std::string("no answer")));
    }
    return {std::chrono::duration<double>(end - start).count(), nlohmann::json::parse(result->body)};
}

std::string newAccount(const ServerProcess& server) {
    static int counter = 0;
    return server::testing::signUpUser(server, "importer-" + std::to_string(counter++) + "@example.com")
        .sessionToken;
}

void printTimed(const char* store, const char* what, const Timed& timed) {
    std::printf("%-10s %-34s %8.2f s  %7d added %7d duplicates\n", store, what, timed.seconds,
                timed.answer["added"].get<int>(), timed.answer["duplicates"].get<int>());
}

void measureTimes(const char* store, const ServerProcess& server) {
    const std::string csv = generatedCsv(10'000);
    const std::string alice = newAccount(server);
    printTimed(store, "CSV, 10,000 rows", timedImport(server, alice, csv));
    printTimed(store, "the same CSV again", timedImport(server, alice, csv));
    printTimed(store, "clippings, 5,000 records",
               timedImport(server, newAccount(server), generatedClippings(5'000)));
}

// A server of its own, warmed by a small import, so that what the timed ones left does not count.
void measureMemory(const char* store, const ServerProcess& server) {
    const std::string token = newAccount(server);
    timedImport(server, token, generatedCsv(100));
    const std::string large = generatedCsv(40'000, 1'500);
    const long before = statusKilobytes(server.pid(), "VmRSS");
    std::ofstream("/proc/" + std::to_string(server.pid()) + "/clear_refs") << "5"; // the peak starts here
    const Timed timed = timedImport(server, token, large);
    const long after = statusKilobytes(server.pid(), "VmHWM");
    std::printf("%-10s %-34s %8.2f s  %7d added; resident memory %ld MiB, peak %ld MiB (+%ld MiB)\n", store,
                ("CSV, " + std::to_string(large.size() >> 20) + " MiB").c_str(), timed.seconds,
                timed.answer["added"].get<int>(), before >> 10, after >> 10, (after - before) >> 10);
}

int run(int argc, char** argv) {
    const std::string only = argc == 3 && std::string(argv[1]) == "--store" ? argv[2] : "";
    if (argc != 1 && only != "sqlite" && only != "postgresql") {
        throw std::invalid_argument("usage: bench_import [--store sqlite|postgresql]");
    }
    if (only != "postgresql") {
        measureTimes("SQLite", ServerProcess(kServerArgs, "/dev/null"));
        measureMemory("SQLite", ServerProcess(kServerArgs, "/dev/null"));
    }
    if (only != "sqlite") {
        server::testing::PostgresCluster cluster(server::testing::DiskSync::Full);
        measureTimes("PostgreSQL",
                     *ServerProcess::onPostgres(cluster.createDatabase(), kServerArgs, "/dev/null"));
        measureMemory("PostgreSQL",
                      *ServerProcess::onPostgres(cluster.createDatabase(), kServerArgs, "/dev/null"));
    }
    return 0;
}

} // namespace
} // namespace lumiquill::bench

int main(int argc, char** argv) {
    try {
        return lumiquill::bench::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_import: %s\n", error.what());
        return 1;
    }
}
