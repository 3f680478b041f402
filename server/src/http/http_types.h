#pragma once
// Plain request and response values that handlers see. Only http/beast_adapter.cpp knows the
// HTTP library; everything else in the server works on these types.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumiquill::server {

struct FilePart {
    std::string name;        // form field name
    std::string filename;    // as the client sent it
    std::string contentType; // as the client sent it
    std::string content;     // raw bytes
};

struct HttpRequest {
    std::string method;                            // "GET", "POST", "PUT", "DELETE"
    std::string path;                              // without the query
    std::map<std::string, std::string> pathParams; // from ":name" segments of the route pattern
    std::multimap<std::string, std::string> query; // percent-decoded
    std::map<std::string, std::string> headers;    // names in lower case
    std::string body;                              // raw bytes (emptied once a multipart form is decoded)
    std::vector<FilePart> files;                   // parts of a multipart/form-data body (form routes)
    std::multimap<std::string, std::string> form;  // fields of a form-encoded or multipart body (form routes)
    std::string remoteAddress;                     // the peer's IP address, as text

    std::string header(std::string_view lowerCaseName) const {
        auto it = headers.find(std::string(lowerCaseName));
        return it == headers.end() ? std::string() : it->second;
    }
    std::optional<std::string> queryValue(std::string_view name) const {
        auto it = query.find(std::string(name));
        return it == query.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<std::string> formValue(std::string_view name) const {
        auto it = form.find(std::string(name));
        return it == form.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Produces a body piece by piece; nullopt ends it. Called on the handler pool, one call at a time and
// only once the previous piece is written, so a large body never sits whole in memory and a slow
// reader holds no handler thread. A throw ends the answer without its closing chunk, so the client
// sees a broken body instead of one that looks complete.
using BodyProducer = std::function<std::optional<std::string>()>;

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // extra headers, in order
    BodyProducer producer; // when set, the body is sent chunked from it and `body` is not used
};

// The user behind a verified session token.
struct Principal {
    std::string userId;    // the token's "sub"
    std::string sessionId; // the token's "sid", when present
    // The token's "email" when its "email_verified" is true: an identity service may add both to its
    // session tokens; empty otherwise.
    std::string verifiedEmail;
    std::int64_t issuedAt = 0; // the token's "iat", seconds since the epoch; 0 when it has none
};

// Thrown by handlers; the one error wrapper turns it into {"error":{"message","type","code"}}.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, std::string type, std::string code, const std::string& message)
        : std::runtime_error(message)
        , status_(status)
        , type_(std::move(type))
        , code_(std::move(code)) {}
    int status() const { return status_; }
    const std::string& type() const { return type_; }
    const std::string& code() const { return code_; }
    std::vector<std::pair<std::string, std::string>> headers; // e.g. Retry-After

private:
    int status_;
    std::string type_;
    std::string code_;
};

using PublicHandler = std::function<HttpResponse(const HttpRequest&)>;
using AuthedHandler = std::function<HttpResponse(const HttpRequest&, const Principal&)>;

// Where a handler may run. A handler that can wait (password hashing, mail, a database across the
// network, summary generation) runs on the handler pool; one that never waits for anything but the CPU
// and local files (reads of a local database, health) may run on the thread that read the request,
// which saves handing it over and back.
enum class HandlerCost { MayBlock, Quick };

// The largest request body a route takes, when it is not the server's default: the HTTP layer
// refuses a larger one (413) before reading it, so one route's uploads do not raise every route's.
struct BodyLimit {
    std::size_t bytes = 0;
};

// Route registration. Patterns are literal paths with ":name" segments ("/api/v1/highlights/:id").
// Deny by default: addAuthed routes run only with a verified session token; a route is public only
// when registered with addPublic. A route registered without a cost may block.
class Router {
public:
    virtual ~Router() = default;
    virtual void addPublic(const std::string& method, const std::string& pattern, PublicHandler handler) = 0;
    virtual void addAuthed(const std::string& method, const std::string& pattern, AuthedHandler handler) = 0;
    // A router that cannot run handlers elsewhere ignores the cost.
    virtual void addPublic(const std::string& method, const std::string& pattern, HandlerCost,
                           PublicHandler handler) {
        addPublic(method, pattern, std::move(handler));
    }
    virtual void addAuthed(const std::string& method, const std::string& pattern, HandlerCost,
                           AuthedHandler handler) {
        addAuthed(method, pattern, std::move(handler));
    }
    // A route with a body limit of its own. A router that does not read bodies ignores the limit.
    virtual void addAuthed(const std::string& method, const std::string& pattern, BodyLimit,
                           AuthedHandler handler) {
        addAuthed(method, pattern, std::move(handler));
    }
    // A public route whose body is a form (form-urlencoded or multipart/form-data): it is decoded into
    // request.form and request.files before the handler runs. Every other route gets its body as it
    // came; no authenticated route takes a form, so none is decoded before a token check. A router
    // whose requests carry their forms decoded already registers it as any public route.
    virtual void addPublicForm(const std::string& method, const std::string& pattern, PublicHandler handler) {
        addPublic(method, pattern, std::move(handler));
    }
};

} // namespace lumiquill::server
