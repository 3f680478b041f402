#pragma once
// The HTTP listener. The only part of the server that knows the HTTP library: it turns the library's
// requests into HttpRequest values for the Dispatcher and writes its HttpResponse back.
//
// Event-driven: a few I/O threads read and write every connection, so slow or idle clients cost a
// socket and a small buffer, never a thread. Handlers that may block (password hashing, mail, a
// database across the network) run on a separate pool, so they never stall reading or writing; quick
// ones (HandlerCost::Quick) run on the I/O thread that read the request. Each request has one deadline for
// its header and body; a kept-alive connection with no request is closed after a short idle time;
// past the connection cap, or past the cap per client address, new connections get 503.

#include "http/access_log.h"
#include "http/dispatcher.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace lumiquill::server {

struct ListenOptions {
    std::string host = "127.0.0.1";
    int port = 8080;                                  // 0 picks a free port
    std::size_t maxBodyBytes = 1024 * 1024;           // decoded body bytes, whatever the framing
    std::size_t maxConnections = 512;                 // open connections; more get 503 and are closed
    std::size_t maxConnectionsPerAddress = 64;        // of them from one client address (IPv6: one /64)
    std::chrono::milliseconds requestTimeout{15'000}; // header and body of one request, together
    std::chrono::milliseconds idleTimeout{5'000};     // a kept-alive connection waiting for a request
    std::chrono::milliseconds stopGrace{5'000};       // after stop(), for requests still arriving
    int ioThreads = 2;
    int handlerThreads = 16;
};

class HttpServer {
public:
    HttpServer(AccessLog& accessLog, ListenOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the listening socket; the port actually bound, or -1 on failure.
    int bind();
    // Serves until stop(). Then stops accepting, closes idle connections at once, lets requests in
    // flight finish, and closes whatever is still open after the stop grace; returns when all is done.
    void run(const Dispatcher& dispatcher);
    // Safe from any thread, also before run().
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lumiquill::server
