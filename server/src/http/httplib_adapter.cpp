/*
 * Serves HTTP through the cpp-httplib library: each request is copied into an HttpRequest, passed
 * to the dispatcher, and the answer is copied back into the library's response. The constructor
 * installs the limits, routes and hooks, so callers only need bind(), then run(), which listens on
 * the socket already bound. The dispatcher is known only from run() on, and it is set before
 * listening begins. Errors without a body get a JSON one on their way out, and the logger then
 * measures the time since the pre-routing hook.
 */
#include "http/httplib_adapter.h"

#include "http/errors.h"

#include <cctype>
#include <chrono>
#include <httplib.h>
#include <optional>

namespace lumiquill::server {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// The library serves each request start to finish on one pool thread, so the start time of the
// request being served can live in a thread-local between the pre-routing hook and the logger.
thread_local std::optional<SteadyTime> requestStart;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Repeated names survive because both sides are multimaps: "a=1&a=2" gives two entries for "a".
// The parser comes from the library's detail namespace, so check it when the library is upgraded.
std::multimap<std::string, std::string> parseQueryText(const std::string& text) {
    httplib::Params params;
    httplib::detail::parse_query_text(text, params);
    return {params.begin(), params.end()};
}

HttpRequest toHttpRequest(const httplib::Request& in) {
    HttpRequest out;
    out.method = in.method;
    out.path = in.path;
    // The query is cut from the raw target because the library's own params also take in the
    // fields of a form-encoded body. For "/a?x=1" only "x=1" is parsed, and form fields stay in
    // out.form.
    const auto queryStart = in.target.find('?');
    if (queryStart != std::string::npos) {
        out.query = parseQueryText(in.target.substr(queryStart + 1));
    }
    for (const auto& [name, value] : in.headers) {
        // emplace keeps the first value when a header is repeated; later ones are dropped.
        out.headers.emplace(lowerCase(name), value);
    }
    // For a multipart request the body stays empty and the parts carry the content. They come
    // grouped by field name, not in the order sent.
    if (in.is_multipart_form_data()) {
        for (const auto& [name, part] : in.files) {
            out.files.push_back({part.name, part.filename, part.content_type, part.content});
            // A part without a filename is a plain field, so it is listed in both files and form;
            // an upload with a filename is found in files only.
            if (part.filename.empty()) {
                out.form.emplace(part.name, part.content);
            }
        }
        return out;
    }
    out.body = in.body;
    // Only the start of the value is compared, so "application/x-www-form-urlencoded;
    // charset=utf-8" matches too. The raw body is kept beside the decoded form.
    if (lowerCase(in.get_header_value("Content-Type")).rfind("application/x-www-form-urlencoded", 0) == 0) {
        out.form = parseQueryText(in.body);
    }
    return out;
}

void writeResponse(const HttpResponse& in, httplib::Response& out) {
    out.status = in.status;
    for (const auto& [name, value] : in.headers) {
        out.set_header(name, value);
    }
    // contentType defaults to JSON, so an empty body still gets a Content-Type unless the handler
    // clears that field as well.
    if (!in.body.empty() || !in.contentType.empty()) {
        out.set_content(in.body, in.contentType.c_str());
    }
}

// Failures the library detects before a handler runs (oversized or malformed requests).
HttpResponse libraryError(int status) {
    switch (status) {
    case 413:
        return errorResponse(payloadTooLarge("The request body is larger than the server accepts"));
    case 404:
        return errorResponse(notFound("No such route"));
    case 400:
        return errorResponse(badRequest("bad_request", "The request could not be read"));
    // The error type follows the status class: 503 gives "server_error", 405 gives
    // "invalid_request_error".
    default:
        return errorResponse(status, status >= 500 ? "server_error" : "invalid_request_error", "http_error",
                             "The request could not be served");
    }
}

} // namespace

// The hooks capture this object's address, so it must stay in place while the server exists;
// HttpServer holds it by pointer. The access log is held by reference and must outlive it.
struct HttpServer::Impl {
    AccessLog& accessLog;
    ListenOptions options;
    // Null until run() sets it; handle() uses it without a check.
    const Dispatcher* dispatcher = nullptr;
    httplib::Server server;

    void handle(const httplib::Request& request, httplib::Response& response) {
        HttpRequest plain = toHttpRequest(request);
        writeResponse(dispatcher->dispatch(plain), response);
    }

    void configure() {
        server.set_payload_max_length(options.maxBodyBytes);
        // Answers are small and written in pieces; without this each one waits for the peer's delayed
        // acknowledgement (about 40 ms on Linux) before its last segment goes out.
        server.set_tcp_nodelay(true);
        // Unhandled tells the library to go on to normal routing; this hook only notes the time.
        server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            requestStart = std::chrono::steady_clock::now();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response);
        };
        // Every path goes to the dispatcher, which answers unknown routes and methods itself.
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        server.Patch(".*", handler);
        server.Delete(".*", handler);
        server.Options(".*", handler);
        // The library also calls this for error statuses that the dispatcher chose. A 404 that
        // already has a JSON body passes unchanged, while a bare 413 from the library gets its
        // body here.
        server.set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
                if (response.body.empty()) {
                    writeResponse(libraryError(response.status), response);
                }
                return httplib::Server::HandlerResponse::Handled;
            }));
        // The exception's own text is left out of the answer, so internal details do not reach the
        // client.
        server.set_exception_handler(
            [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
                writeResponse(errorResponse(500, "server_error", "internal_error",
                                            "The server could not complete the request"),
                              response);
            });
        server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
            long long millis = 0;
            // A request answered before the pre-routing hook ran has no start time and is logged
            // with 0 ms.
            if (requestStart) {
                millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - *requestStart)
                             .count();
                // Pool threads are reused, so a start time left here could be counted for a later
                // request.
                requestStart.reset();
            }
            accessLog.write(request.method, request.path, response.status, millis);
        });
    }
};

HttpServer::HttpServer(AccessLog& accessLog, ListenOptions options)
    : impl_(new Impl{accessLog, std::move(options)}) {
    impl_->configure();
}

HttpServer::~HttpServer() = default;

// With port 0 the library returns the port the system chose, or -1. For a fixed port it only
// reports success, which is translated to the same convention.
int HttpServer::bind() {
    if (impl_->options.port == 0) {
        return impl_->server.bind_to_any_port(impl_->options.host);
    }
    return impl_->server.bind_to_port(impl_->options.host, impl_->options.port) ? impl_->options.port : -1;
}

// Blocks the calling thread until stop() and needs a successful bind() first. Only the
// dispatcher's address is kept, so it must live until this returns.
void HttpServer::run(const Dispatcher& dispatcher) {
    impl_->dispatcher = &dispatcher;
    impl_->server.listen_after_bind();
}

void HttpServer::stop() {
    impl_->server.stop();
}

} // namespace lumiquill::server
