#include "http/dispatcher.h"

#include "http/errors.h"

#include <set>

namespace lumiquill::server {
namespace {

// "/api/v1/highlights/:id" -> ^/api/v1/highlights/([^/]+)$ with the names in order.
std::regex compilePattern(const std::string& pattern, std::vector<std::string>& names) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    std::string expression = "^";
    std::size_t start = 0;
    while (start <= pattern.size()) {
        std::size_t end = pattern.find('/', start);
        if (end == std::string::npos) {
            end = pattern.size();
        }
        const std::string segment = pattern.substr(start, end - start);
        if (start > 0) {
            expression += '/';
        }
        if (!segment.empty() && segment[0] == ':') {
            names.push_back(segment.substr(1));
            expression += "([^/]+)";
        } else {
            expression += std::regex_replace(segment, special, R"(\$&)");
        }
        start = end + 1;
    }
    return std::regex(expression + "$");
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
    Route route{method, {}, {}, std::move(handler)};
    route.pattern = compilePattern(pattern, route.paramNames);
    routes_.push_back(std::move(route));
}

HttpResponse Dispatcher::dispatch(HttpRequest& request) const {
    return guarded([&]() -> HttpResponse {
        // HEAD is answered like GET; the HTTP layer drops the body.
        const std::string method = request.method == "HEAD" ? "GET" : request.method;
        std::set<std::string> allowed;
        for (const Route& route : routes_) {
            std::smatch match;
            if (!std::regex_match(request.path, match, route.pattern)) {
                continue;
            }
            if (route.method != method) {
                allowed.insert(route.method);
                continue;
            }
            for (std::size_t i = 0; i < route.paramNames.size(); ++i) {
                request.pathParams[route.paramNames[i]] = match[static_cast<int>(i + 1)].str();
            }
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
