#pragma once
// Routes a request to its handler: pattern matching, the session check of authenticated routes
// (deny by default), JSON answers for unknown paths (404) and methods (405), and the error wrapper.
// Knows nothing of the HTTP library, so it is tested with plain HttpRequest values.

#include "auth/session_verifier.h"
#include "http/http_types.h"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace lumiquill::server {

class Dispatcher final : public Router {
public:
    explicit Dispatcher(std::shared_ptr<const SessionVerifier> verifier);

    void addPublic(const std::string& method, const std::string& pattern, PublicHandler handler) override;
    void addAuthed(const std::string& method, const std::string& pattern, AuthedHandler handler) override;

    // Fills request.pathParams and answers; never throws.
    HttpResponse dispatch(HttpRequest& request) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments; // literal text, or ":name" for one non-empty segment
        PublicHandler handler;
    };
    // Fills params when the path matches the route's segments.
    static bool matches(const Route& route, std::string_view path,
                        std::map<std::string, std::string>& params);
    void add(const std::string& method, const std::string& pattern, PublicHandler handler);

    std::shared_ptr<const SessionVerifier> verifier_;
    std::vector<Route> routes_; // first match wins, in registration order
};

} // namespace lumiquill::server
