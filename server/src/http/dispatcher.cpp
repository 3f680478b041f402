#include "http/dispatcher.h"

#include "http/errors.h"

#include <algorithm>
#include <set>

namespace lumiquill::server {
namespace {

std::vector<std::string> splitSegments(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        segments.emplace_back(
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return segments;
        }
        start = end + 1;
    }
}

} // namespace

Dispatcher::Dispatcher(std::shared_ptr<const SessionVerifier> verifier)
    : verifier_(std::move(verifier)) {}

void Dispatcher::addPublic(const std::string& method, const std::string& pattern, PublicHandler handler) {
    add(method, pattern, std::move(handler));
}

void Dispatcher::addAuthed(const std::string& method, const std::string& pattern, AuthedHandler handler) {
    add(method, pattern, [verifier = verifier_, handler = std::move(handler)](const HttpRequest& request) {
        const auto principal = verifier ? verifier->verify(request.header("authorization")) : std::nullopt;
        if (!principal || principal->userId.empty()) {
            throw unauthorized();
        }
        return handler(request, *principal);
    });
}

void Dispatcher::add(const std::string& method, const std::string& pattern, PublicHandler handler) {
    routes_.push_back({method, splitSegments(pattern), std::move(handler)});
}

bool Dispatcher::matches(const Route& route, std::string_view path,
                         std::map<std::string, std::string>& params) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < route.segments.size(); ++i) {
        if (start > path.size()) {
            return false;
        }
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        const std::string& expected = route.segments[i];
        if (!expected.empty() && expected[0] == ':') {
            if (segment.empty()) {
                return false;
            }
            params[expected.substr(1)] = std::string(segment);
        } else if (segment != expected) {
            return false;
        }
        const bool last = i + 1 == route.segments.size();
        if (last != (end == path.size())) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

HttpResponse Dispatcher::dispatch(HttpRequest& request) const {
    return guarded([&]() -> HttpResponse {
        // HEAD is answered like GET; the HTTP layer drops the body.
        const std::string method = request.method == "HEAD" ? "GET" : request.method;
        std::set<std::string> allowed;
        for (const Route& route : routes_) {
            std::map<std::string, std::string> params;
            if (!matches(route, request.path, params)) {
                continue;
            }
            if (route.method != method) {
                allowed.insert(route.method);
                continue;
            }
            request.pathParams = std::move(params);
            return route.handler(request);
        }
        if (allowed.empty()) {
            throw notFound("No route for " + request.method + " " + request.path);
        }
        std::string allow;
        for (const auto& name : allowed) {
            allow += (allow.empty() ? "" : ", ") + name;
        }
        HttpError error(405, "invalid_request_error", "method_not_allowed",
                        "Method " + request.method + " is not allowed here");
        error.headers.emplace_back("Allow", allow);
        throw error;
    });
}

} // namespace lumiquill::server
