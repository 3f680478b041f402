// The real binary under hostile connections: slow and idle clients must not starve it, the connection
// cap answers 503, stopping does not wait for slow clients, and bodies and headers stay within their
// limits whatever the framing, with the process's memory as the witness. The store plays no part
// here, so these run on SQLite only.

#include "raw_connection.h"
#include "server_process.h"

#include <atomic>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <zlib.h>

namespace lumiquill::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kHealthRequest = "GET /health HTTP/1.1\r\nHost: t\r\n\r\n";

std::string statusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

// Holds hostile connections open until stopped: some idle, some sending one header line every few
// seconds (a request that never ends). Whatever the server closes is opened again at once.
class Attackers {
public:
    Attackers(int port, int idle, int slow)
        : port_(port)
        , idle_(idle)
        , slow_(slow)
        , thread_([this] { run(); }) {}
    ~Attackers() {
        stop_ = true;
        thread_.join();
    }
    int reopened() const { return reopened_; }

private:
    RawConnection open(bool slow) {
        RawConnection connection(port_);
        if (slow) {
            connection.send("GET /health HTTP/1.1\r\nHost: t\r\n");
        }
        return connection;
    }
    void run() {
        std::vector<RawConnection> connections;
        for (int i = 0; i < idle_ + slow_; ++i) {
            connections.push_back(open(i >= idle_));
        }
        auto nextLine = Clock::now() + 3s;
        while (!stop_) {
            for (std::size_t i = 0; i < connections.size(); ++i) {
                const bool slow = static_cast<int>(i) >= idle_;
                if (connections[i].closedByPeer(0ms)) {
                    connections[i] = open(slow);
                    ++reopened_;
                }
            }
            if (Clock::now() >= nextLine) {
                for (int i = idle_; i < idle_ + slow_; ++i) {
                    connections[static_cast<std::size_t>(i)].send("X-Slow: 1\r\n");
                }
                nextLine += 3s;
            }
            std::this_thread::sleep_for(100ms);
        }
    }

    int port_;
    int idle_;
    int slow_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

TEST(ConnectionsSlow, HealthAnswersWithinASecondWhileSlowAndIdleClientsAreHeld) {
    // All from loopback: the cap per address must let the 208 in, so that the server holds them all.
    ServerProcess server({"--max-connections-per-address", "512"});
    Attackers attackers(server.port(), 200, 8);
    std::this_thread::sleep_for(500ms); // all of them connected
    int answered = 0;
    for (int probe = 0; probe < 20; ++probe) {
        const auto start = Clock::now();
        httplib::Client client("127.0.0.1", server.port());
        client.set_connection_timeout(1);
        client.set_read_timeout(1);
        const auto result = client.Get("/health");
        const auto took = Clock::now() - start;
        if (result && result->status == 200 && took < 1s) {
            ++answered;
        } else {
            ADD_FAILURE() << "probe " << probe << " not answered within 1 s";
        }
        std::this_thread::sleep_until(start + 1s);
    }
    EXPECT_EQ(answered, 20);
    // The slow clients' requests ran into the request deadline and the idle ones into the idle
    // time-out, and every one of them was opened again.
    EXPECT_GT(attackers.reopened(), 200);
}

TEST(Connections, PastTheCapNewConnectionsGet503AndIdleOnesAreClosed) {
    ServerProcess server({"--max-connections", "4", "--idle-timeout-seconds", "2"});
    std::this_thread::sleep_for(300ms); // the start-up probe's connection is gone
    std::vector<RawConnection> held;
    for (int i = 0; i < 4; ++i) {
        held.emplace_back(server.port());
    }
    std::this_thread::sleep_for(200ms);
    for (auto& connection : held) {
        ASSERT_EQ(connection.receive(50ms, false), "") << "each of the four is served";
    }
    RawConnection extra(server.port());
    extra.send(kHealthRequest);
    const std::string refused = extra.receive(5s, false);
    EXPECT_EQ(statusLine(refused), "HTTP/1.1 503 Service Unavailable");
    EXPECT_NE(refused.find("\"server_busy\""), std::string::npos) << refused;

    // The held connections send nothing: the idle time-out closes them and frees their places.
    for (auto& connection : held) {
        EXPECT_TRUE(connection.closedByPeer(5s));
    }
    RawConnection later(server.port());
    later.send(kHealthRequest);
    EXPECT_EQ(statusLine(later.receive(5s)), "HTTP/1.1 200 OK");
    // Kept alive after an answer, then closed once idle for the time-out.
    const auto answered = Clock::now();
    EXPECT_TRUE(later.closedByPeer(5s));
    EXPECT_GE(Clock::now() - answered, 1800ms);
}

// One client address cannot take every place. Past its own cap its new connections
// get 503 while another client still gets in, and once it closes some it may open as many again.
TEST(Connections, OneAddressCannotTakeEveryPlace) {
    ServerProcess server({"--max-connections", "40", "--max-connections-per-address", "8"});
    std::this_thread::sleep_for(300ms); // the start-up probe's connection is gone
    std::vector<RawConnection> held;
    for (int i = 0; i < 8; ++i) {
        held.emplace_back(server.port(), "127.0.0.2");
    }
    std::this_thread::sleep_for(200ms);
    for (auto& connection : held) {
        ASSERT_EQ(connection.receive(50ms, false), "") << "each of its eight is served";
    }
    RawConnection ninth(server.port(), "127.0.0.2");
    ninth.send(kHealthRequest);
    const std::string refused = ninth.receive(5s, false);
    EXPECT_EQ(statusLine(refused), "HTTP/1.1 503 Service Unavailable");
    EXPECT_NE(refused.find("\"too_many_connections\""), std::string::npos) << refused;
    EXPECT_NE(refused.find("Retry-After: 1"), std::string::npos) << refused;

    RawConnection other(server.port(), "127.0.0.3");
    other.send(kHealthRequest);
    EXPECT_EQ(statusLine(other.receive(5s)), "HTTP/1.1 200 OK") << "another client is served";

    held.pop_back(); // closes one
    std::this_thread::sleep_for(300ms);
    RawConnection again(server.port(), "127.0.0.2");
    again.send(kHealthRequest);
    EXPECT_EQ(statusLine(again.receive(5s)), "HTTP/1.1 200 OK");
}

// A body is decoded as a form only for a route that takes one, and an API route (which
// takes none) answers a request without a valid token 401 before anything of its body is read: an
// unreadable multipart body to it used to be answered 400 by the form decoder first.
TEST(Connections, NoFormIsDecodedBeforeTheTokenCheck) {
    ServerProcess server;
    const std::string body = "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nnever closed";
    RawConnection api(server.port());
    api.send(
        "POST /api/v1/highlights HTTP/1.1\r\nHost: t\r\nContent-Type: multipart/form-data; boundary=b\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string answer = api.receive(5s);
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 401 Unauthorized") << answer;

    // A route that takes a form still reads it (and refuses an unreadable one).
    RawConnection form(server.port());
    form.send("POST /notifications/confirm HTTP/1.1\r\nHost: t\r\nContent-Type: multipart/form-data; "
              "boundary=b\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(statusLine(form.receive(5s)), "HTTP/1.1 400 Bad Request");
    RawConnection token(server.port());
    const std::string fields = "token=" + std::string(64, 'a');
    token.send(
        "POST /notifications/confirm HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded"
        "\r\nContent-Length: " +
        std::to_string(fields.size()) + "\r\n\r\n" + fields);
    EXPECT_EQ(statusLine(token.receive(5s)), "HTTP/1.1 404 Not Found") << "the form was read: no such link";
}

TEST(Connections, StopDoesNotWaitForSlowClients) {
    ServerProcess server;
    RawConnection idle(server.port());
    RawConnection slow(server.port());
    slow.send("POST /api/v1/highlights HTTP/1.1\r\nHost: t\r\nContent-Length: 100\r\n\r\n{");
    std::atomic<bool> sending{true};
    std::thread trickle([&] {
        while (sending && slow.send(" ")) {
            std::this_thread::sleep_for(200ms);
        }
    });
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    EXPECT_EQ(server.stop(), 0);
    EXPECT_LT(Clock::now() - start, 10s) << "the stop grace is 5 s";
    EXPECT_TRUE(idle.closedByPeer(0ms));
    sending = false;
    trickle.join();
}

// A body of `size` zero bytes in chunks of 64 KiB, sent whole unless the server stops reading.
std::string sendChunked(RawConnection& connection, std::size_t size) {
    connection.send("POST /api/v1/highlights HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "10000\r\n" + std::string(0x10000, '0') + "\r\n";
    for (std::size_t sent = 0; sent < size && connection.send(chunk); sent += 0x10000) {
    }
    connection.send("0\r\n\r\n");
    return connection.receive(5s);
}

std::string gzipOfZeros(std::size_t size) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY); // 16: gzip framing
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    for (std::size_t done = 0; done < size; done += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

TEST(Connections, OversizedAndCompressedBodiesAreRefusedInBoundedMemory) {
    ServerProcess server;
    RawConnection warmUp(server.port());
    warmUp.send(kHealthRequest);
    ASSERT_EQ(statusLine(warmUp.receive(5s)), "HTTP/1.1 200 OK");
    const long before = statusKilobytes(server.pid(), "VmHWM");
    ASSERT_GT(before, 0);

    RawConnection chunked(server.port());
    EXPECT_EQ(statusLine(sendChunked(chunked, 64u << 20)), "HTTP/1.1 413 Payload Too Large");

    RawConnection declared(server.port());
    declared.send("POST /api/v1/highlights HTTP/1.1\r\nHost: t\r\nContent-Length: 67108864\r\n\r\n");
    EXPECT_EQ(statusLine(declared.receive(5s)), "HTTP/1.1 413 Payload Too Large");

    const std::string bomb = gzipOfZeros(200u << 20);
    ASSERT_LT(bomb.size(), 1u << 20);
    RawConnection compressed(server.port());
    compressed.send("POST /api/v1/highlights HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
                    "Content-Encoding: gzip\r\nContent-Length: " +
                    std::to_string(bomb.size()) + "\r\n\r\n" + bomb);
    const std::string refused = compressed.receive(5s);
    EXPECT_EQ(statusLine(refused), "HTTP/1.1 415 Unsupported Media Type");

    const long grown = statusKilobytes(server.pid(), "VmHWM") - before;
    EXPECT_LT(grown, 32 * 1024) << "peak memory grew by " << grown << " kB";
    RawConnection after(server.port());
    after.send(kHealthRequest);
    EXPECT_EQ(statusLine(after.receive(5s)), "HTTP/1.1 200 OK");
}

struct HeaderCase {
    const char* name;
    std::string headers;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.name;
}

class HeaderLimitTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLimitTest, IsAnswered431) {
    ServerProcess server;
    RawConnection connection(server.port());
    connection.send("GET /health HTTP/1.1\r\nHost: t\r\n" + GetParam().headers + "\r\n");
    EXPECT_EQ(statusLine(connection.receive(5s)), "HTTP/1.1 431 Request Header Fields Too Large");
}

std::string manyFields(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "X-F" + std::to_string(i) + ": v\r\n";
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, HeaderLimitTest,
    ::testing::Values(HeaderCase{"TooManyFields", manyFields(101)},
                      HeaderCase{"LongLine", "X-Long: " + std::string(9000, 'a') + "\r\n"},
                      HeaderCase{"LargeHeader", "X-A: " + std::string(8000, 'a') +
                                                    "\r\nX-B: " + std::string(8000, 'b') +
                                                    "\r\nX-C: " + std::string(8000, 'c') + "\r\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace lumiquill::server::testing
