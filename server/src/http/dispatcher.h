#pragma once
// Routes a request to its handler: pattern matching, the session check of authenticated routes
// (deny by default), the decoding of form bodies for the routes that take them (no other body is
// ever decoded as a form), JSON answers for unknown paths (404) and methods (405), and the error
// wrapper.
// Knows nothing of the HTTP library, so it is tested with plain HttpRequest values.

#include "auth/session_verifier.h"
#include "http/http_types.h"

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace lumiquill::server {

class Dispatcher final : public Router {
public:
    explicit Dispatcher(std::shared_ptr<const SessionVerifier> verifier);

    void addPublic(const std::string& method, const std::string& pattern, PublicHandler handler) override;
    void addAuthed(const std::string& method, const std::string& pattern, AuthedHandler handler) override;
    void addPublic(const std::string& method, const std::string& pattern, HandlerCost cost,
                   PublicHandler handler) override;
    void addAuthed(const std::string& method, const std::string& pattern, HandlerCost cost,
                   AuthedHandler handler) override;
    void addAuthed(const std::string& method, const std::string& pattern, BodyLimit limit,
                   AuthedHandler handler) override;
    void addPublicForm(const std::string& method, const std::string& pattern, PublicHandler handler) override;

    // The body limit the route for this method and path was registered with; nullopt when it has none
    // (or there is no such route), and the server's default applies.
    std::optional<std::size_t> bodyLimit(std::string_view method, std::string_view path) const;

    // Whether the Authorization header value holds a valid session: known() only for a token verified
    // before (false when that cannot be told without waiting), valid() however long it takes. The
    // server grants a route's larger body limit only to a request that has one.
    bool hasKnownSession(std::string_view authorization) const;
    bool hasValidSession(std::string_view authorization) const;

    // Fills request.pathParams and answers; never throws.
    HttpResponse dispatch(HttpRequest& request) const;
    // The same answer, but only when it needs nothing that may wait: a quick route whose session
    // token (if it needs one) the verifier knows already, or no route at all (404, 405). nullopt
    // means the request must go through dispatch() on a thread that may block.
    std::optional<HttpResponse> dispatchQuick(HttpRequest& request) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments; // literal text, or ":name" for one non-empty segment
        HandlerCost cost;
        PublicHandler publicHandler; // exactly one of the two is set
        AuthedHandler authedHandler;
        bool takesForm = false;                  // its form body is decoded before the handler runs
        std::optional<std::size_t> maxBodyBytes; // else the server's default
    };
    struct Match {
        const Route* route = nullptr;              // nullptr: no route for the method
        std::map<std::string, std::string> params; // of the route
        std::vector<std::string> allowed;          // the methods the path has, when route is nullptr
    };
    // Fills params when the path matches the route's segments.
    static bool matches(const Route& route, std::string_view path,
                        std::map<std::string, std::string>& params);
    Match find(const HttpRequest& request) const;
    // Throws the 404 or 405 of a request without a route.
    [[noreturn]] static void refuse(const HttpRequest& request, const Match& match);

    std::shared_ptr<const SessionVerifier> verifier_;
    std::vector<Route> routes_; // first match wins, in registration order
};

} // namespace lumiquill::server
