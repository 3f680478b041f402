/*
 * Lets tests call route handlers directly, with no socket in between. Routes are registered on a
 * RecordingRouter; a FapiClient then turns a method, a path with query and form data into an
 * HttpRequest, has the router dispatch it and unpacks the answer into a Reply. The client carries
 * its token from one call to the next, so the order of calls on one client matters. Several
 * clients can share a router and still hold separate tokens.
 */
#pragma once
// Drives the stand-in's routes in-process, as the desktop program's identity client would: keeps the
// client token from each answer's Authorization header and sends it back.

#include "http/http_types.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lumiquill::server::testing {

// Owns a fresh directory for the lifetime of the object and deletes it with its contents
// afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumiquill-identity-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer itself, which is why pattern is
        // a modifiable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code, remove_all reports a failed deletion there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Two copies would name one directory, and the first to be destroyed would delete it under the
    // other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Collects public routes and dispatches requests to them by pattern.
class RecordingRouter : public Router {
public:
    void addPublic(const std::string& method, const std::string& pattern, PublicHandler handler) override {
        routes_.push_back({method, pattern, std::move(handler)});
    }
    // Registering such a route marks the test as failed and drops the handler, so a later request
    // for it finds no route.
    void addAuthed(const std::string&, const std::string& pattern, AuthedHandler) override {
        ADD_FAILURE() << "identity routes must be public: " << pattern;
    }

    // Takes the request by value because a match writes the path parameters into it. The first
    // matching route wins, so a literal path must be registered before a pattern that would also
    // accept it.
    HttpResponse dispatch(HttpRequest request) const {
        for (const auto& route : routes_) {
            if (route.method == request.method && match(route.pattern, request.path, request.pathParams)) {
                return route.handler(request);
            }
        }
        // ADD_FAILURE does not stop the test, so the caller still needs an answer to continue
        // with.
        ADD_FAILURE() << "no route for " << request.method << " " << request.path;
        return HttpResponse{404, "text/plain", "", {}};
    }

private:
    struct Route {
        std::string method;
        std::string pattern;
        PublicHandler handler;
    };
    static std::vector<std::string> segments(const std::string& path) {
        std::vector<std::string> out;
        size_t start = 0;
        // The <= keeps the empty piece after a final slash: "/v1/" gives "", "v1" and "", while
        // "/v1" gives "" and "v1", so the two do not match each other.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) {
                end = path.size();
            }
            out.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    static bool match(const std::string& pattern, const std::string& path,
                      std::map<std::string, std::string>& params) {
        auto want = segments(pattern), have = segments(path);
        if (want.size() != have.size()) {
            return false;
        }
        std::map<std::string, std::string> found;
        for (size_t i = 0; i < want.size(); ++i) {
            if (!want[i].empty() && want[i][0] == ':') {
                // The captured text is stored under the name without its colon and is not
                // percent-decoded.
                found[want[i].substr(1)] = have[i];
            } else if (want[i] != have[i]) {
                return false;
            }
        }
        // Assigned only after each segment has matched, so a route that fails halfway leaves no
        // parameters behind.
        params = std::move(found);
        return true;
    }
    std::vector<Route> routes_;
};

struct Reply {
    int status = 0;
    // Null when the answer was not declared as JSON; raw holds the text in either case.
    nlohmann::json body;
    std::string raw;
    std::string contentType;
    std::string authorization; // the Authorization header, when sent

    // The first error's code and param_name, for error answers.
    std::string errorCode() const { return body["errors"][0].value("code", ""); }
    // Call this only when the first error has a meta object; a param_name absent from it gives an
    // empty string.
    std::string errorParam() const { return body["errors"][0]["meta"].value("param_name", ""); }
};

// One desktop client: holds its client token like the real one does.
class FapiClient {
public:
    // Keeps a reference, so the router must outlive the client.
    explicit FapiClient(const RecordingRouter& router)
        : router_(router) {}

    std::string token;
    // Applied after the token, so an "authorization" entry here replaces it for the call.
    std::map<std::string, std::string> extraHeaders;

    Reply call(const std::string& method, const std::string& pathAndQuery,
               std::multimap<std::string, std::string> form = {}, std::vector<FilePart> files = {}) {
        HttpRequest request;
        request.method = method;
        const auto q = pathAndQuery.find('?');
        request.path = pathAndQuery.substr(0, q);
        if (q != std::string::npos) {
            const std::string query = pathAndQuery.substr(q + 1);
            size_t start = 0;
            while (start < query.size()) {
                size_t end = query.find('&', start);
                end = end == std::string::npos ? query.size() : end;
                const std::string pair = query.substr(start, end - start);
                const auto eq = pair.find('=');
                // A pair without "=" becomes a name with an empty value: "a=1&b" gives a = "1" and
                // b = "". Values are passed on without percent-decoding.
                request.query.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
                start = end + 1;
            }
        }
        request.query.emplace("_is_native", "1");
        request.form = std::move(form);
        request.files = std::move(files);
        if (!token.empty()) {
            request.headers["authorization"] = token;
        }
        for (const auto& [name, value] : extraHeaders) {
            request.headers[name] = value;
        }
        const HttpResponse response = router_.dispatch(std::move(request));
        Reply reply{response.status, nullptr, response.body, response.contentType, {}};
        if (response.contentType == "application/json") {
            // The last argument turns exceptions off, so malformed JSON gives a discarded value
            // instead of ending the test with a throw.
            reply.body = nlohmann::json::parse(response.body, nullptr, false);
        }
        for (const auto& [name, value] : response.headers) {
            if (name == "Authorization") {
                reply.authorization = value;
                // Replaces the token for the next call; an answer without the header leaves the
                // current one in place.
                token = value;
            }
        }
        return reply;
    }

private:
    const RecordingRouter& router_;
};

} // namespace lumiquill::server::testing
