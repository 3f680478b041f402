#pragma once
// The HTTP listener. The only part of the server that knows the HTTP library: it turns the library's
// requests into HttpRequest values for the Dispatcher and writes its HttpResponse back.

#include "http/access_log.h"
#include "http/dispatcher.h"

#include <cstddef>
#include <memory>
#include <string>

namespace lumiquill::server {

struct ListenOptions {
    std::string host = "127.0.0.1";
    int port = 8080; // 0 picks a free port
    std::size_t maxBodyBytes = 1024 * 1024;
};

class HttpServer {
public:
    HttpServer(AccessLog& accessLog, ListenOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the listening socket; the port actually bound, or -1 on failure.
    int bind();
    // Serves until stop(); requests in flight are finished before it returns.
    void run(const Dispatcher& dispatcher);
    // Safe from any thread.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lumiquill::server
