/*
 * Turns a kind of load into a Lua script for wrk, runs wrk as a shell command and reads the
 * results back from its output. The link between the two halves is one line starting with
 * "wrk-figures", which the script's done() prints and runWrk parses, so the order of the numbers
 * must match on both sides. The script goes to a fixed file name in the work folder, so runs that
 * share a folder must follow one another.
 */
#include "wrk_run.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace lumiquill::bench {
namespace {

// Per wrk thread: `id` comes from setup(), `counter` lives in that thread's own Lua state, so
// thread id and counter make every created passage unique.
constexpr const char* kScriptBody = R"lua(
local thread_count = 0
function setup(thread)
  thread:set("id", thread_count)
  thread_count = thread_count + 1
end

local counter = 0
function request()
  if method == "STATIC" then
    return wrk.format("GET", "/today.json")
  end
  counter = counter + 1
  local headers = { ["Authorization"] = "Bearer " .. tokens[counter % #tokens + 1] }
  if method == "GET" then
    return wrk.format("GET", "/api/v1/highlights?date=" .. date, headers)
  end
  headers["Content-Type"] = "application/json"
  local body = string.format(
    '{"content":"Reading note %d-%d: small teams ship faster when reviews are quick and the build stays green.",'
    .. '"createdDate":"%sT12:00:00","source":"Benchmark","tags":["bench"]}', id, counter, date)
  return wrk.format("POST", "/api/v1/highlights", headers, body)
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("wrk-figures %.0f %.0f %.0f %.0f %.0f %.0f %.0f\n", summary.requests,
    summary.duration, e.status, e.connect + e.read + e.write + e.timeout, latency:percentile(50),
    latency:percentile(90), latency:percentile(99)))
end
)lua";

std::string quoted(const std::string& text) {
    return "\"" + text + "\""; // tokens and dates hold no quotes or backslashes
}

} // namespace

std::string wrkScript(Load load, const std::vector<std::string>& tokens, const std::string& date) {
    std::ostringstream script;
    script << "-- Written by bench_server for one wrk run.\n";
    // request() in the script branches on this word: STATIC returns before tokens are touched,
    // which is why an empty token list works for that load, and whatever is neither STATIC nor GET
    // becomes a POST.
    const char* method = load == Load::ListToday ? "GET" : load == Load::StaticFile ? "STATIC" : "POST";
    script << "method = " << quoted(method) << "\n";
    script << "date = " << quoted(date) << "\n";
    script << "tokens = {\n";
    for (const auto& token : tokens) {
        script << "  " << quoted(token) << ",\n";
    }
    // The assignments come first as Lua globals, because the fixed body below refers to method,
    // date and tokens by name. It picks tokens[counter % #tokens + 1] as Lua lists start at 1:
    // with 50 tokens, request 49 uses the 50th and request 50 the first.
    script << "}\n" << kScriptBody;
    return script.str();
}

LoadFigures runWrk(const std::string& script, const std::string& baseUrl, const LoadShape& shape,
                   const std::filesystem::path& workDir) {
    const auto scriptFile = workDir / "load.lua";
    std::ofstream(scriptFile) << script;
    // Standard error is merged into the pipe so that wrk's own complaints end up in the exception
    // text when no figures appear.
    const std::string command = "wrk --threads " + std::to_string(shape.threads) + " --connections " +
                                std::to_string(shape.connections) + " --duration " +
                                std::to_string(shape.duration.count()) + "s --timeout 10s --script '" +
                                scriptFile.string() + "' " + baseUrl + " 2>&1";
    const std::unique_ptr<FILE, int (*)(FILE*)> wrk(::popen(command.c_str(), "r"), ::pclose);
    if (!wrk) {
        throw std::runtime_error("cannot run wrk");
    }
    std::string output;
    std::array<char, 4096> chunk{};
    // A line longer than the buffer arrives in pieces, which appending joins again.
    while (std::fgets(chunk.data(), chunk.size(), wrk.get())) {
        output += chunk.data();
    }
    const auto at = output.find("wrk-figures ");
    if (at == std::string::npos) {
        throw std::runtime_error("wrk printed no figures:\n" + output);
    }
    // Skips the 12 characters of "wrk-figures ", leaving only the numbers.
    std::istringstream line(output.substr(at + 12));
    LoadFigures figures;
    double durationUs = 0;
    double p50Us = 0;
    double p90Us = 0;
    double p99Us = 0;
    // Same order as in done(): requests, duration, status errors, the sum of the four socket error
    // counts, then the percentiles.
    line >> figures.requests >> durationUs >> figures.failedStatuses >> figures.socketErrors >> p50Us >>
        p90Us >> p99Us;
    // wrk reports microseconds: a duration of 10000000 becomes 10 s, and a latency of 2500 becomes
    // 2.5 ms.
    figures.seconds = durationUs / 1e6;
    figures.p50Ms = p50Us / 1e3;
    figures.p90Ms = p90Us / 1e3;
    figures.p99Ms = p99Us / 1e3;
    return figures;
}

} // namespace lumiquill::bench
