/*
 * Keeps the routes registered through the add functions and answers requests from them. Patterns
 * are split into segments once, at registration; find then walks the routes in order, and its
 * Match either points at a route or collects the methods the path would accept. dispatch may wait
 * in the verifier, while dispatchQuick either answers or returns nullopt, leaving the request fit
 * for dispatch. Handlers run inside guarded, so what they throw becomes an error response.
 * Registration has to end before dispatching starts, because routes_ has no lock and a Match
 * points into it.
 */
#include "http/dispatcher.h"

#include "http/errors.h"
#include "http/form_decoding.h"

#include <algorithm>

namespace lumiquill::server {
namespace {

// Keeps empty segments: "/a/:id" gives "", "a", ":id", and a trailing slash adds one more "".
// matches cuts the request path by the same rule, so the two must change together.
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

// A route registered without a cost counts as MayBlock, which keeps it away from dispatchQuick.
void Dispatcher::addPublic(const std::string& method, const std::string& pattern, PublicHandler handler) {
    addPublic(method, pattern, HandlerCost::MayBlock, std::move(handler));
}

void Dispatcher::addAuthed(const std::string& method, const std::string& pattern, AuthedHandler handler) {
    addAuthed(method, pattern, HandlerCost::MayBlock, std::move(handler));
}

void Dispatcher::addPublic(const std::string& method, const std::string& pattern, HandlerCost cost,
                           PublicHandler handler) {
    routes_.push_back({method, splitSegments(pattern), cost, std::move(handler), {}});
}

void Dispatcher::addAuthed(const std::string& method, const std::string& pattern, HandlerCost cost,
                           AuthedHandler handler) {
    routes_.push_back({method, splitSegments(pattern), cost, {}, std::move(handler)});
}

void Dispatcher::addAuthed(const std::string& method, const std::string& pattern, BodyLimit limit,
                           AuthedHandler handler) {
    addAuthed(method, pattern, HandlerCost::MayBlock, std::move(handler));
    // The overload called above appends at the end, so back() is the route just added.
    routes_.back().maxBodyBytes = limit.bytes;
}

std::optional<std::size_t> Dispatcher::bodyLimit(std::string_view method, std::string_view path) const {
    for (const Route& route : routes_) {
        std::map<std::string, std::string> params;
        if (route.method == method && matches(route, path, params)) {
            return route.maxBodyBytes;
        }
    }
    return std::nullopt;
}

bool Dispatcher::hasKnownSession(std::string_view authorization) const {
    const auto principal = verifier_ ? verifier_->verifyKnown(authorization) : std::nullopt;
    // A principal with an empty user id counts as no session, here as in both dispatch functions.
    return principal && !principal->userId.empty();
}

bool Dispatcher::hasValidSession(std::string_view authorization) const {
    try {
        const auto principal = verifier_ ? verifier_->verify(authorization) : std::nullopt;
        return principal && !principal->userId.empty();
    } catch (const std::exception&) {
        return false; // a key that cannot be fetched verifies nothing
    }
}

void Dispatcher::addPublicForm(const std::string& method, const std::string& pattern, PublicHandler handler) {
    addPublic(method, pattern, HandlerCost::MayBlock, std::move(handler));
    routes_.back().takesForm = true;
}

namespace {

void decodeFormOf(HttpRequest& request) {
    if (!decodeFormBody(request)) {
        throw badRequest("bad_request", "The form body could not be read");
    }
}

} // namespace

// Compares segment by segment without splitting the path into strings. For "/a/:id" and "/a/7" the
// segments are "", "a" and "7", which sets id to "7". A failed match can leave entries in params,
// so callers pass a fresh map for each route.
bool Dispatcher::matches(const Route& route, std::string_view path,
                         std::map<std::string, std::string>& params) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < route.segments.size(); ++i) {
        if (start > path.size()) {
            return false;
        }
        // After the last slash find returns npos; min turns that into the path's end.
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
        // Pattern and path must end at the same segment. With "/a/:id", the path "/a" ends too
        // early and "/a/7/" goes on too long, so both fail here.
        if (last != (end == path.size())) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

Dispatcher::Match Dispatcher::find(const HttpRequest& request) const {
    // HEAD is answered like GET; the HTTP layer drops the body.
    const std::string_view method = request.method == "HEAD" ? "GET" : std::string_view(request.method);
    Match match;
    for (const Route& route : routes_) {
        std::map<std::string, std::string> params;
        if (!matches(route, request.path, params)) {
            continue;
        }
        // The method is compared only after the path has matched, so that refuse can tell a 405
        // from a 404. The search goes on, as a later route may have the same path with the right
        // method.
        if (route.method != method) {
            match.allowed.push_back(route.method);
            continue;
        }
        match.route = &route;
        match.params = std::move(params);
        return match;
    }
    return match;
}

void Dispatcher::refuse(const HttpRequest& request, const Match& match) {
    if (match.allowed.empty()) {
        throw notFound("No route for " + request.method + " " + request.path);
    }
    // Two patterns, such as a literal and a ":name" one, can match the same path and add the same
    // method twice. Sorting comes first because unique drops only adjacent repeats: POST, GET,
    // POST becomes "GET, POST".
    std::vector<std::string> allowed = match.allowed;
    std::sort(allowed.begin(), allowed.end());
    allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
    std::string allow;
    for (const auto& name : allowed) {
        allow += (allow.empty() ? "" : ", ") + name;
    }
    HttpError error(405, "invalid_request_error", "method_not_allowed",
                    "Method " + request.method + " is not allowed here");
    error.headers.emplace_back("Allow", allow);
    throw error;
}

HttpResponse Dispatcher::dispatch(HttpRequest& request) const {
    return guarded([&]() -> HttpResponse {
        Match match = find(request);
        if (!match.route) {
            refuse(request, match);
        }
        // Set before the handler runs, since the handler receives only the request and not the
        // Match.
        request.pathParams = std::move(match.params);
        const Route& route = *match.route;
        if (route.publicHandler) {
            if (route.takesForm) {
                decodeFormOf(request);
            }
            return route.publicHandler(request);
        }
        // Without a verifier there is no principal, so authenticated routes answer 401. It also
        // means verifier_ is not null once the check below has passed.
        const auto principal = verifier_ ? verifier_->verify(request.header("authorization")) : std::nullopt;
        if (!principal || principal->userId.empty()) {
            throw unauthorized();
        }
        // Stays alive until the handler has returned, so it must remain a named local in this
        // scope. An empty result is answered with 401 like a missing session.
        const auto inProgress = verifier_->enter(*principal);
        if (!inProgress) {
            throw unauthorized();
        }
        return route.authedHandler(request, *principal);
    });
}

// Returns nullopt before any handler has run or any form body has been decoded, so dispatch can
// start over with the same request. It repeats the route search and sets pathParams again.
std::optional<HttpResponse> Dispatcher::dispatchQuick(HttpRequest& request) const {
    Match match = find(request);
    if (!match.route) {
        // The return type is spelled out because refuse never returns: a deduced type would be
        // void, which guarded does not accept.
        return guarded([&]() -> HttpResponse { refuse(request, match); });
    }
    const Route& route = *match.route;
    if (route.cost != HandlerCost::Quick) {
        return std::nullopt;
    }
    request.pathParams = std::move(match.params);
    if (route.publicHandler) {
        return guarded([&] {
            if (route.takesForm) {
                decodeFormOf(request);
            }
            return route.publicHandler(request);
        });
    }
    // Only a token verified before is checked here; any other goes the long way, where its key may
    // have to be fetched.
    const auto principal = verifier_ ? verifier_->verifyKnown(request.header("authorization")) : std::nullopt;
    // Not a 401 yet: the token may still be valid, and dispatch decides that with the full verify.
    if (!principal || principal->userId.empty()) {
        return std::nullopt;
    }
    return guarded([&] {
        const auto inProgress = verifier_->enter(*principal);
        if (!inProgress) {
            throw unauthorized();
        }
        return route.authedHandler(request, *principal);
    });
}

} // namespace lumiquill::server
