#include "http/errors.h"
#include "http/form_decoding.h"
#include "http/http_server.h"
#include "util/address_block.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumiquill::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
// Each connection's handlers run in order on its strand; naming the executor's type (instead of the
// type-erased default) spares a dynamic dispatch and a shared count on every operation.
using ConnectionExecutor = asio::strand<asio::io_context::executor_type>;
using Socket = asio::basic_stream_socket<tcp, ConnectionExecutor>;
using Stream = beast::basic_stream<tcp, ConnectionExecutor>;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMaxHeaderBytes = 16 * 1024; // request line and every header line together
constexpr std::size_t kMaxHeaderFields = 100;
constexpr std::size_t kMaxHeaderLineBytes = 8 * 1024;
constexpr std::size_t kReadBufferBytes = 64 * 1024; // unparsed input held per connection, at most
constexpr std::size_t kMaxRefusalsInFlight = 64;    // over-cap connections being told 503
constexpr std::chrono::milliseconds kLingerTime{2'000};

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Reads one request into a plain HttpRequest while enforcing the limits: header bytes (by the base
// class), header lines and count, and the decoded body size for every framing. A route's own limit
// applies when it is smaller than the server's; a larger one only once grantRouteLimit() says the
// request's session is valid, so that nobody without an account can make the server take in a large
// body. A refusal the parser decides on (415, 431) is kept in refusal() and reading stops with an
// error.
class RequestParser final : public http::basic_parser<true> {
public:
    RequestParser(const Dispatcher& dispatcher, std::size_t defaultMaxBodyBytes)
        : dispatcher_(dispatcher)
        , maxBodyBytes_(defaultMaxBodyBytes)
        , routeMaxBodyBytes_(defaultMaxBodyBytes) {
        header_limit(kMaxHeaderBytes);
        body_limit(maxBodyBytes_);
        eager(true);
    }

    HttpRequest& request() { return request_; }
    const std::string& target() const { return target_; }
    int refusal() const { return refusal_; }
    // The limit a refused body was over: a body is read only once the route's own limit is granted.
    std::size_t maxBodyBytes() const { return routeMaxBodyBytes_; }
    // Whether the body may be larger than the server's limit once the session is checked.
    bool awaitsSession() const { return routeMaxBodyBytes_ > maxBodyBytes_; }
    void grantRouteLimit() { maxBodyBytes_ = routeMaxBodyBytes_; }

private:
    void on_request_impl(http::verb, beast::string_view method, beast::string_view target, int,
                         beast::error_code&) override {
        request_.method = std::string(method);
        target_ = std::string(target);
        // Known before the header's Content-Length is checked against it: the base class holds a
        // body to the route's limit, append() to the one granted so far.
        const std::string path = decodePercent(std::string_view(target_).substr(0, target_.find('?')), false);
        routeMaxBodyBytes_ = dispatcher_.bodyLimit(request_.method, path).value_or(maxBodyBytes_);
        maxBodyBytes_ = std::min(maxBodyBytes_, routeMaxBodyBytes_);
        body_limit(routeMaxBodyBytes_);
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code& ec) override {
        ec = http::error::bad_version; // a request parser never sees a status line
    }
    void on_field_impl(http::field, beast::string_view name, beast::string_view value,
                       beast::error_code& ec) override {
        if (++fields_ > kMaxHeaderFields || name.size() + value.size() > kMaxHeaderLineBytes) {
            refusal_ = 431;
            ec = http::error::header_limit;
            return;
        }
        request_.headers.emplace(lowerCase({name.data(), name.size()}), std::string(value));
    }
    void on_header_impl(beast::error_code& ec) override {
        const std::string encoding = lowerCase(request_.header("content-encoding"));
        if (!encoding.empty() && encoding != "identity") {
            refusal_ = 415; // never inflated: a small compressed body can decode to gigabytes
            ec = http::error::bad_value;
        }
    }
    // A body of announced length is kept in one allocation of that size: grown step by step, a large
    // upload would briefly need its size twice over while each step copies the last.
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, beast::error_code&) override {
        if (length && *length <= maxBodyBytes_) {
            request_.body.reserve(static_cast<std::size_t>(*length));
        }
    }
    std::size_t on_body_impl(beast::string_view data, beast::error_code& ec) override {
        return append(data, ec);
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view data, beast::error_code& ec) override {
        return append(data, ec);
    }
    void on_finish_impl(beast::error_code&) override {}

    std::size_t append(beast::string_view data, beast::error_code& ec) {
        if (request_.body.size() + data.size() > maxBodyBytes_) {
            ec = http::error::body_limit;
            return 0;
        }
        request_.body.append(data.data(), data.size());
        return data.size();
    }

    const Dispatcher& dispatcher_;
    std::size_t maxBodyBytes_; // granted so far
    std::size_t routeMaxBodyBytes_;
    std::size_t fields_ = 0;
    int refusal_ = 0;
    HttpRequest request_;
    std::string target_;
};

// Splits the target into path and query. Bodies stay as they came: the dispatcher decodes a form only
// for a route that takes one, never before an authenticated route's token check.
void completeRequest(HttpRequest& request, const std::string& target) {
    const auto queryStart = target.find('?');
    request.path = decodePercent(std::string_view(target).substr(0, queryStart), false);
    if (queryStart != std::string::npos) {
        request.query = parseQueryText(std::string_view(target).substr(queryStart + 1));
    }
}

// "64 MiB", "512 KiB" or "1000 bytes": the limit as a person reads it.
std::string sizeText(std::size_t bytes) {
    if (bytes >= (1U << 20) && bytes % (1U << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= (1U << 10) && bytes % (1U << 10) == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

HttpResponse readFailure(const beast::error_code& error, int refusal, std::size_t maxBodyBytes) {
    if (refusal == 415) {
        return errorResponse(415, "invalid_request_error", "unsupported_content_encoding",
                             "Compressed request bodies are not accepted");
    }
    if (refusal == 431 || error == http::error::header_limit || error == http::error::buffer_overflow) {
        return errorResponse(431, "invalid_request_error", "headers_too_large",
                             "The request headers are larger than the server accepts");
    }
    if (error == http::error::body_limit) {
        return errorResponse(payloadTooLarge("The request body is larger than the " + sizeText(maxBodyBytes) +
                                             " this request accepts"));
    }
    return errorResponse(badRequest("bad_request", "The request could not be read"));
}

std::string peerAddress(const Socket& socket) {
    beast::error_code ignored;
    return socket.remote_endpoint(ignored).address().to_string();
}

} // namespace

// The open connections, shared with each of them so that a connection ending late (its last handler
// destroyed with the event loop) still finds it. Once stopping, the last one to go ends the loop.
struct ConnectionRegistry {
    std::mutex mutex;
    std::unordered_set<const void*> open;                    // counted against the cap
    std::unordered_map<std::string, std::size_t> perAddress; // of them, by address key; no zero entries
    std::size_t refusals = 0;                                // over a cap, being answered 503
    bool stopping = false;
    asio::io_context* loop = nullptr; // cleared once the loop has ended

    void forget(const void* connection, bool counted, const std::string& address) {
        std::lock_guard lock(mutex);
        if (!counted) {
            --refusals;
            return;
        }
        open.erase(connection);
        if (const auto found = perAddress.find(address); found != perAddress.end() && --found->second == 0) {
            perAddress.erase(found);
        }
        if (stopping && open.empty() && loop) {
            loop->stop();
        }
    }
};

struct HttpServer::Impl {
    class Connection;

    AccessLog& accessLog;
    ListenOptions options;
    const Dispatcher* dispatcher = nullptr;
    asio::io_context io{options.ioThreads};
    asio::strand<asio::io_context::executor_type> strand{asio::make_strand(io)};
    tcp::acceptor acceptor{strand};
    asio::steady_timer stopTimer{strand};
    asio::steady_timer acceptRetry{strand};
    asio::thread_pool handlers{static_cast<std::size_t>(options.handlerThreads)};
    std::atomic<bool> stopping{false};
    std::shared_ptr<ConnectionRegistry> registry = std::make_shared<ConnectionRegistry>();
    std::vector<std::weak_ptr<Connection>> tracked; // on the strand; pruned as they end

    Impl(AccessLog& log, ListenOptions listen)
        : accessLog(log)
        , options(std::move(listen)) {
        registry->loop = &io;
    }

    void accept();
    void onAccepted(const beast::error_code& error, Socket socket);
    void beginStop();
    template <typename Action>
    void forEachConnection(Action action);
};

// One client connection, served on its own strand: wait for a request (idle time-out), read it
// (request deadline), answer a quick route at once or hand it to the handler pool, write the answer,
// and again while kept alive.
class HttpServer::Impl::Connection : public std::enable_shared_from_this<Connection> {
public:
    enum class State { Waiting, Reading, Handling, Writing, Closing };

    enum class Refusal { None, Server, Address };

    Connection(Impl& server, Socket socket, std::string remoteAddress, std::string addressKey,
               Refusal refusal)
        : server_(server)
        , registry_(server.registry)
        , stream_(std::move(socket))
        , counted_(refusal == Refusal::None)
        , refusal_(refusal)
        , addressKey_(std::move(addressKey))
        , remoteAddress_(std::move(remoteAddress)) {}
    ~Connection() { unregister(); }

    void start() {
        beast::error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        if (refusal_ == Refusal::Server) {
            keepAlive_ = false;
            answer(errorResponse(503, "server_error", "server_busy",
                                 "The server has too many open connections; try again shortly"),
                   true);
            return;
        }
        if (refusal_ == Refusal::Address) {
            keepAlive_ = false;
            HttpResponse busy = errorResponse(503, "server_error", "too_many_connections",
                                              "Too many connections are open from your address; close "
                                              "some or try again shortly");
            busy.headers.emplace_back("Retry-After", "1");
            answer(std::move(busy), true);
            return;
        }
        waitForRequest();
    }

    // On stop: a connection between requests closes now; one in a request closes after its answer.
    void onStop() {
        keepAlive_ = false;
        if (state_ == State::Waiting) {
            close();
        }
    }
    void close() {
        state_ = State::Closing;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close(); // also cancels the stream's deadline timer, which would keep the loop alive
        unregister();    // its place under the cap is free as soon as the peer can see it closed
    }
    auto executor() { return stream_.get_executor(); }

private:
    void unregister() {
        if (registered_) {
            registered_ = false;
            registry_->forget(this, counted_, addressKey_);
        }
    }

    void waitForRequest() {
        state_ = State::Waiting;
        if (server_.stopping) {
            close();
            return;
        }
        if (buffer_.size() > 0) {
            readRequest();
            return;
        }
        buffer_.shrink_to_fit(); // an idle connection holds no read buffer
        stream_.expires_after(server_.options.idleTimeout);
        stream_.async_read_some(buffer_.prepare(1024),
                                [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                                    if (error) {
                                        self->close();
                                        return;
                                    }
                                    self->buffer_.commit(bytes);
                                    self->readRequest();
                                });
    }

    void readRequest() {
        state_ = State::Reading;
        started_ = Clock::now();
        parser_.emplace(*server_.dispatcher, server_.options.maxBodyBytes);
        stream_.expires_after(server_.options.requestTimeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    error ? self->failRead(error) : self->continueBody();
                                });
    }

    void continueBody() {
        if (parser_->is_done()) {
            handle();
            return;
        }
        if (parser_->awaitsSession()) {
            checkSession();
            return;
        }
        if (lowerCase(parser_->request().header("expect")) == "100-continue") {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(stream_, asio::buffer(kContinue),
                              [self = shared_from_this()](beast::error_code error, std::size_t) {
                                  error ? self->close() : self->readBody();
                              });
            return;
        }
        readBody();
    }

    // The session of a request whose route takes larger bodies, checked before any of its body is
    // read (or 100 Continue sent): a token verified before here, any other on the handler pool, where
    // its key may have to be fetched. Without a valid one the answer is 401 at once.
    void checkSession() {
        std::string authorization = parser_->request().header("authorization");
        if (server_.dispatcher->hasKnownSession(authorization)) {
            sessionChecked(true);
            return;
        }
        asio::post(server_.handlers, [self = shared_from_this(), authorization = std::move(authorization),
                                      work = asio::make_work_guard(server_.io)] {
            const bool valid = self->server_.dispatcher->hasValidSession(authorization);
            asio::post(self->executor(), [self, valid] { self->sessionChecked(valid); });
        });
    }

    void sessionChecked(bool valid) {
        if (state_ == State::Closing) {
            return;
        }
        if (valid) {
            parser_->grantRouteLimit();
            continueBody();
            return;
        }
        method_ = parser_->request().method;
        const std::string& target = parser_->target();
        path_ = decodePercent(std::string_view(target).substr(0, target.find('?')), false);
        keepAlive_ = false;
        answer(errorResponse(unauthorized()), true);
    }

    void readBody() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             error ? self->failRead(error) : self->handle();
                         });
    }

    void failRead(const beast::error_code& error) {
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::operation_aborted || error == asio::error::connection_reset ||
            error == asio::error::eof || state_ == State::Closing) {
            close();
            return;
        }
        method_ = parser_->request().method;
        const std::string& target = parser_->target();
        path_ =
            target.empty() ? "-" : decodePercent(std::string_view(target).substr(0, target.find('?')), false);
        keepAlive_ = false;
        answer(readFailure(error, parser_->refusal(), parser_->maxBodyBytes()), true);
    }

    void handle() {
        state_ = State::Handling;
        stream_.expires_never();
        HttpRequest request = std::move(parser_->request());
        completeRequest(request, parser_->target());
        keepAlive_ = parser_->keep_alive() && !server_.stopping;
        head_ = request.method == "HEAD";
        request.remoteAddress = remoteAddress_;
        method_ = request.method;
        path_ = request.path;
        parser_.reset();
        // A quick route answers here, on this connection's strand: handing it to the pool and back
        // would cost more than the handler itself.
        if (auto quick = server_.dispatcher->dispatchQuick(request)) {
            answer(std::move(*quick), false);
            return;
        }
        asio::post(server_.handlers, [self = shared_from_this(), request = std::move(request),
                                      work = asio::make_work_guard(server_.io)]() mutable {
            HttpResponse response = self->server_.dispatcher->dispatch(request);
            asio::post(self->executor(), [self, response = std::move(response)]() mutable {
                self->answer(std::move(response), false);
            });
        });
    }

    // Writes the answer; lingering means the request may not have been read to its end, so the
    // connection is half-closed and drained briefly before it closes (else the peer may see a reset
    // instead of the answer).
    void answer(HttpResponse plain, bool lingering) {
        if (state_ == State::Closing) {
            return; // closed by the stop grace while the handler ran
        }
        state_ = State::Writing;
        response_.emplace();
        response_->result(static_cast<unsigned>(plain.status));
        response_->version(11);
        for (const auto& [name, value] : plain.headers) {
            response_->insert(name, value);
        }
        if (!plain.body.empty() || !plain.contentType.empty()) {
            response_->set(http::field::content_type, plain.contentType);
        }
        response_->keep_alive(keepAlive_);
        if (plain.producer && !head_) {
            status_ = plain.status;
            stream(std::move(plain.producer));
            return;
        }
        if (head_) {
            response_->content_length(plain.body.size());
        } else {
            response_->body() = std::move(plain.body);
            response_->prepare_payload();
        }
        status_ = plain.status;
        stream_.expires_after(server_.options.requestTimeout);
        http::async_write(stream_, *response_,
                          [self = shared_from_this(), lingering](beast::error_code error, std::size_t) {
                              self->written(error, lingering);
                          });
    }

    // A produced body: the header with chunked framing, then one chunk per piece, each produced on
    // the handler pool after the previous one is written, then the closing chunk.
    void stream(BodyProducer producer) {
        producer_ = std::move(producer);
        response_->chunked(true);
        serializer_.emplace(*response_);
        stream_.expires_after(server_.options.requestTimeout);
        http::async_write_header(stream_, *serializer_,
                                 [self = shared_from_this()](beast::error_code error, std::size_t) {
                                     error ? self->streamFailed() : self->produceNext();
                                 });
    }

    void produceNext() {
        asio::post(server_.handlers, [self = shared_from_this(), work = asio::make_work_guard(server_.io)] {
            std::optional<std::string> piece;
            bool failed = false;
            try {
                piece = self->producer_();
            } catch (const std::exception& error) {
                std::cerr << "error: response body failed: " << error.what() << '\n';
                failed = true;
            }
            asio::post(self->executor(), [self, piece = std::move(piece), failed]() mutable {
                self->writePiece(std::move(piece), failed);
            });
        });
    }

    void writePiece(std::optional<std::string> piece, bool failed) {
        if (state_ == State::Closing) {
            return; // closed by the stop grace while the piece was produced
        }
        if (failed) {
            streamFailed();
            return;
        }
        stream_.expires_after(server_.options.requestTimeout);
        if (!piece) {
            asio::async_write(stream_, http::make_chunk_last(),
                              [self = shared_from_this()](beast::error_code error, std::size_t) {
                                  self->producer_ = nullptr;
                                  self->serializer_.reset();
                                  self->written(error, false);
                              });
            return;
        }
        if (piece->empty()) {
            produceNext(); // an empty chunk would read as the end of the body
            return;
        }
        piece_ = std::move(*piece);
        asio::async_write(stream_, http::make_chunk(asio::buffer(piece_)),
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              error ? self->streamFailed() : self->produceNext();
                          });
    }

    // The header is out, so the status cannot change: the connection closes without the closing
    // chunk, and the client sees the body cut short.
    void streamFailed() {
        producer_ = nullptr;
        serializer_.reset();
        piece_ = std::string();
        keepAlive_ = false;
        written(asio::error::operation_aborted, false);
    }

    void written(const beast::error_code& error, bool lingering) {
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
        server_.accessLog.write(method_.empty() ? "-" : method_, path_, status_, millis.count());
        response_.reset();
        head_ = false;
        if (error) {
            close();
        } else if (lingering) {
            linger();
        } else if (keepAlive_) {
            waitForRequest();
        } else {
            close();
        }
    }

    void linger() {
        state_ = State::Closing;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLingerTime);
        drain();
    }
    void drain() {
        stream_.async_read_some(asio::buffer(drainBuffer_),
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    error ? self->close() : self->drain();
                                });
    }

    Impl& server_;
    std::shared_ptr<ConnectionRegistry> registry_;
    Stream stream_;
    bool counted_;
    Refusal refusal_;
    std::string addressKey_; // what the cap per address counts this connection under
    bool registered_ = true;
    beast::flat_buffer buffer_{kReadBufferBytes};
    std::optional<RequestParser> parser_;
    std::optional<http::response<http::string_body>> response_;
    std::optional<http::response_serializer<http::string_body>> serializer_; // of a produced body's header
    BodyProducer producer_;
    std::string piece_; // the produced piece being written
    State state_ = State::Waiting;
    bool keepAlive_ = true;
    bool head_ = false;
    Clock::time_point started_ = Clock::now();
    std::string method_;
    std::string path_ = "-";
    int status_ = 0;
    // Asked once: the system call per request showed in the profile of a busy keep-alive connection.
    const std::string remoteAddress_;
    std::array<char, 4096> drainBuffer_{};
};

void HttpServer::Impl::accept() {
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code error, Socket socket) {
        onAccepted(error, std::move(socket));
    });
}

void HttpServer::Impl::onAccepted(const beast::error_code& error, Socket socket) {
    if (stopping || !acceptor.is_open()) {
        return;
    }
    if (error) {
        // Usually out of file descriptors: wait a moment instead of spinning.
        acceptRetry.expires_after(std::chrono::milliseconds(50));
        acceptRetry.async_wait([this](beast::error_code waitError) {
            if (!waitError) {
                accept();
            }
        });
        return;
    }
    std::string peer = peerAddress(socket); // read once: the cap and every request of the connection use it
    std::string address = addressBlock(peer);
    using Refusal = Connection::Refusal;
    Refusal refusal = Refusal::None;
    {
        std::lock_guard lock(registry->mutex);
        const auto fromAddress = registry->perAddress.find(address);
        if (registry->open.size() >= options.maxConnections) {
            refusal = Refusal::Server;
        } else if (fromAddress != registry->perAddress.end() &&
                   fromAddress->second >= options.maxConnectionsPerAddress) {
            refusal = Refusal::Address;
        }
        if (refusal != Refusal::None && registry->refusals >= kMaxRefusalsInFlight) {
            beast::error_code ignored;
            socket.close(ignored);
            accept();
            return;
        }
        if (refusal != Refusal::None) {
            ++registry->refusals;
        }
    }
    auto connection =
        std::make_shared<Connection>(*this, std::move(socket), std::move(peer), address, refusal);
    if (refusal == Refusal::None) {
        std::lock_guard lock(registry->mutex);
        registry->open.insert(connection.get());
        ++registry->perAddress[address];
    }
    std::erase_if(tracked, [](const auto& weak) { return weak.expired(); });
    tracked.push_back(connection);
    asio::post(connection->executor(), [connection] { connection->start(); });
    accept();
}

template <typename Action>
void HttpServer::Impl::forEachConnection(Action action) {
    for (const auto& weak : tracked) {
        if (auto alive = weak.lock()) {
            asio::post(alive->executor(), [alive, action] { action(*alive); });
        }
    }
}

void HttpServer::Impl::beginStop() {
    if (stopping.exchange(true)) {
        return;
    }
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    {
        std::lock_guard lock(registry->mutex);
        registry->stopping = true;
        if (registry->open.empty()) {
            io.stop();
            return;
        }
    }
    forEachConnection([](Connection& connection) { connection.onStop(); });
    stopTimer.expires_after(options.stopGrace);
    stopTimer.async_wait([this](beast::error_code waitError) {
        if (!waitError) {
            forEachConnection([](Connection& connection) { connection.close(); });
        }
    });
}

HttpServer::HttpServer(AccessLog& accessLog, ListenOptions options)
    : impl_(std::make_unique<Impl>(accessLog, std::move(options))) {}

HttpServer::~HttpServer() = default;

int HttpServer::bind() {
    try {
        tcp::resolver resolver(impl_->io);
        const auto endpoints = resolver.resolve(impl_->options.host, std::to_string(impl_->options.port),
                                                tcp::resolver::passive);
        const tcp::endpoint endpoint = endpoints.begin()->endpoint();
        tcp::acceptor& acceptor = impl_->acceptor;
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(asio::socket_base::max_listen_connections);
        return acceptor.local_endpoint().port();
    } catch (const std::exception&) {
        return -1;
    }
}

void HttpServer::run(const Dispatcher& dispatcher) {
    impl_->dispatcher = &dispatcher;
    asio::post(impl_->strand, [impl = impl_.get()] {
        if (!impl->stopping) {
            impl->accept();
        }
    });
    std::vector<std::thread> threads;
    for (int i = 1; i < impl_->options.ioThreads; ++i) {
        threads.emplace_back([impl = impl_.get()] { impl->io.run(); });
    }
    impl_->io.run();
    for (auto& thread : threads) {
        thread.join();
    }
    {
        std::lock_guard lock(impl_->registry->mutex);
        impl_->registry->loop = nullptr;
    }
    impl_->handlers.join();
}

void HttpServer::stop() {
    asio::post(impl_->strand, [impl = impl_.get()] { impl->beginStop(); });
}

} // namespace lumiquill::server
