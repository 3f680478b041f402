#pragma once
// One wrk run against a local server: a Lua script that spreads requests over the users' bearer
// tokens in turn, and the figures wrk measured.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lumiquill::bench {

struct LoadShape {
    int connections = 50;
    int threads = 2;
    std::chrono::seconds duration{10};
};

struct LoadFigures {
    long long requests = 0;
    double seconds = 0;
    long long failedStatuses = 0; // answers outside 2xx/3xx
    long long socketErrors = 0;   // connect, read, write and time-out errors
    double p50Ms = 0;
    double p90Ms = 0;
    double p99Ms = 0;

    double requestsPerSecond() const { return seconds > 0 ? double(requests) / seconds : 0; }
};

enum class Load { ListToday, CreateHighlights, StaticFile };

// The Lua script for `load`: GET /api/v1/highlights?date=<date>, or POST /api/v1/highlights with
// content unique per request (so the duplicate rule never answers from an earlier row) created on <date>;
// or GET /today.json without a token (nginx's static file).
std::string wrkScript(Load load, const std::vector<std::string>& tokens, const std::string& date);

// Runs wrk with that script (written into `workDir`) against baseUrl. Throws std::runtime_error when
// wrk cannot run or prints no figures.
LoadFigures runWrk(const std::string& script, const std::string& baseUrl, const LoadShape& shape,
                   const std::filesystem::path& workDir);

} // namespace lumiquill::bench
