// Load on the real lumiquill-server, on SQLite and on a throwaway PostgreSQL cluster that syncs to
// disk as an installed one does: 50 users signed up through the identity stand-in, each with 20
// highlights dated today, then wrk with one connection per user, rotating the users' bearer tokens:
//  - GET /api/v1/highlights?date=<today>
//  - POST /api/v1/highlights, every passage new
// and prints requests per second with latency percentiles, and GET today's figures as a ratio of nginx
// serving the same JSON as a static file (needs nginx); then times the extractive summary over
// 1,000 highlights in process (median of 5).
// Usage: bench_server [--seconds N] [--store sqlite|postgresql] [--load list|create]
//   each load runs N seconds (default 10); --store and --load narrow the run to one store or one load
//   (for profiling one of them), the default runs everything.

#include "nginx_static.h"
#include "postgres_cluster.h"
#include "server_process.h"
#include "summary_timing.h"
#include "wrk_run.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace lumiquill::bench {
namespace {

using server::testing::ServerProcess;
namespace fs = std::filesystem;

constexpr int kUsers = 50;
constexpr int kSeededPerUser = 20;
constexpr std::size_t kSummaryHighlights = 1000;
constexpr int kSummaryRuns = 5;

// The daily maximum would refuse most of the created highlights.
const std::vector<std::string> kServerArgs = {"--time-zone", "UTC", "--max-highlights-per-day", "1000000"};

std::string todayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    ::gmtime_r(&now, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

class WorkDir {
public:
    WorkDir()
        : path_(fs::temp_directory_path() / ("lumiquill-bench-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    ~WorkDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::string> signUpUsers(const ServerProcess& server) {
    std::vector<std::string> tokens;
    for (int i = 0; i < kUsers; ++i) {
        const std::string email = "bench-user-" + std::to_string(i) + "@example.com";
        tokens.push_back(server::testing::signUpUser(server, email).sessionToken);
    }
    return tokens;
}

void seedHighlights(const ServerProcess& server, const std::vector<std::string>& tokens,
                    const std::string& date) {
    const auto client = server.client();
    for (std::size_t user = 0; user < tokens.size(); ++user) {
        const httplib::Headers auth = {{"Authorization", "Bearer " + tokens[user]}};
        for (int i = 0; i < kSeededPerUser; ++i) {
            const nlohmann::json capture = {
                {"content", "Seeded passage " + std::to_string(i) + " of user " + std::to_string(user) +
                                ": write the decision down before the meeting ends."},
                {"createdDate", date + "T09:00:00"},
                {"tags", {"seed"}}};
            const auto result = client->Post("/api/v1/highlights", auth, capture.dump(), "application/json");
            if (!result || result->status != 201) {
                throw std::runtime_error(
                    "seeding a highlight failed: " +
                    (result ? std::to_string(result->status) : std::string("no answer")));
            }
        }
    }
}

// Highlights stored for all users: shows that the created passages were new rows, not repeats.
long long storedHighlights(const ServerProcess& server, const std::vector<std::string>& tokens) {
    const auto client = server.client();
    long long total = 0;
    for (const auto& token : tokens) {
        const auto result = client->Get("/api/v1/highlights/totals/per-category-group",
                                        {{"Authorization", "Bearer " + token}});
        if (!result || result->status != 200) {
            throw std::runtime_error("reading a user's total failed");
        }
        total += nlohmann::json::parse(result->body).at("total").get<long long>();
    }
    return total;
}

void printLoad(const char* store, const char* load, const LoadFigures& figures) {
    std::printf("%-10s %-32s %9.1f %9.2f %9.2f %9.2f %9lld %7lld\n", store, load, figures.requestsPerSecond(),
                figures.p50Ms, figures.p90Ms, figures.p99Ms, figures.requests,
                figures.failedStatuses + figures.socketErrors);
    std::fflush(stdout);
}

// What GET today answers one user: nginx serves the same bytes as its static file.
std::string todaysAnswer(const ServerProcess& server, const std::string& token, const std::string& date) {
    const auto result = server.client()->Get(("/api/v1/highlights?date=" + date).c_str(),
                                             {{"Authorization", "Bearer " + token}});
    if (!result || result->status != 200) {
        throw std::runtime_error("reading today's highlights failed");
    }
    return result->body;
}

void printRatio(const char* store, const LoadFigures& today, const LoadFigures& nginx) {
    std::printf(
        "%-10s GET today / nginx static file: %.2fx the requests per second, p99 %.2f ms vs %.2f ms\n", store,
        nginx.requestsPerSecond() > 0 ? today.requestsPerSecond() / nginx.requestsPerSecond() : 0,
        today.p99Ms, nginx.p99Ms);
    std::fflush(stdout);
}

// nginx serving `body` as a static file, under the same wrk load shape.
LoadFigures measureNginx(const std::string& body, const LoadShape& shape, const fs::path& workDir) {
    const NginxStatic nginx(workDir / "nginx", body);
    const LoadFigures figures = runWrk(wrkScript(Load::StaticFile, {}, ""), nginx.baseUrl(), shape, workDir);
    printLoad("nginx", "GET the same JSON as a file", figures);
    return figures;
}

enum class StoreChoice { All, Sqlite, Postgres };
enum class LoadChoice { All, List, Create };

struct Options {
    LoadShape shape;
    StoreChoice store = StoreChoice::All;
    LoadChoice load = LoadChoice::All;
};

void measureStore(const char* store, const ServerProcess& server, const Options& options,
                  const fs::path& workDir, std::optional<LoadFigures>& nginx) {
    const LoadShape& shape = options.shape;
    const std::string date = todayUtc();
    const std::vector<std::string> tokens = signUpUsers(server);
    seedHighlights(server, tokens, date);
    if (options.load != LoadChoice::Create) {
        const LoadFigures today =
            runWrk(wrkScript(Load::ListToday, tokens, date), server.baseUrl(), shape, workDir);
        printLoad(store, "GET today's highlights (20 each)", today);
        if (!nginx) {
            nginx = measureNginx(todaysAnswer(server, tokens.front(), date), shape, workDir);
        }
        printRatio(store, today, *nginx);
    }
    if (options.load == LoadChoice::List) {
        return;
    }
    const LoadFigures created =
        runWrk(wrkScript(Load::CreateHighlights, tokens, date), server.baseUrl(), shape, workDir);
    printLoad(store, "POST a new highlight", created);
    const long long stored = storedHighlights(server, tokens) - kUsers * kSeededPerUser;
    if (stored < created.requests) {
        std::printf("%-10s only %lld of %lld created highlights were stored\n", store, stored,
                    created.requests);
    }
}

Options optionsFrom(int argc, char** argv) {
    Options options;
    options.shape.connections = kUsers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--seconds" && !value.empty()) {
            options.shape.duration = std::chrono::seconds(std::stoi(value));
        } else if (arg == "--store" && (value == "sqlite" || value == "postgresql")) {
            options.store = value == "sqlite" ? StoreChoice::Sqlite : StoreChoice::Postgres;
        } else if (arg == "--load" && (value == "list" || value == "create")) {
            options.load = value == "list" ? LoadChoice::List : LoadChoice::Create;
        } else {
            throw std::invalid_argument(
                "usage: bench_server [--seconds N] [--store sqlite|postgresql] [--load list|create]");
        }
        ++i;
    }
    return options;
}

int run(int argc, char** argv) {
    const Options options = optionsFrom(argc, argv);
    const LoadShape& shape = options.shape;
    const WorkDir work;
    std::optional<LoadFigures> nginx; // measured once, after the first GET load
    std::printf("lumiquill-server under wrk: %d users, %d connections, %d threads, %llds per load\n", kUsers,
                shape.connections, shape.threads, static_cast<long long>(shape.duration.count()));
    std::printf("%-10s %-32s %9s %9s %9s %9s %9s %7s\n", "store", "load", "req/s", "p50 ms", "p90 ms",
                "p99 ms", "requests", "failed");
    if (options.store != StoreChoice::Postgres) {
        const ServerProcess sqlite(kServerArgs, work.path() / "sqlite-server.log");
        measureStore("SQLite", sqlite, options, work.path(), nginx);
    }
    if (options.store != StoreChoice::Sqlite) {
        server::testing::PostgresCluster cluster(server::testing::DiskSync::Full);
        // The server's own default pool, not the small one test servers get.
        std::vector<std::string> args = kServerArgs;
        args.insert(args.end(), {"--database-connections", "32"});
        const auto postgres =
            ServerProcess::onPostgres(cluster.createDatabase(), args, work.path() / "postgres-server.log");
        measureStore("PostgreSQL", *postgres, options, work.path(), nginx);
    }
    if (options.store != StoreChoice::All || options.load != LoadChoice::All) {
        return 0;
    }
    const SummaryTiming summary = timeExtractiveSummary(kSummaryHighlights, kSummaryRuns);
    std::printf("extractive summary over %zu highlights: median %.1f ms of %d runs (%zu highlights cited)\n",
                kSummaryHighlights, summary.medianMs, kSummaryRuns, summary.citedHighlights);
    return 0;
}

} // namespace
} // namespace lumiquill::bench

int main(int argc, char** argv) {
    try {
        return lumiquill::bench::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_server: %s\n", error.what());
        return 1;
    }
}
