/*
 * Writes a page body and a generated nginx configuration into a folder, forks a child that runs
 * nginx on a loopback port, and lets the constructor return once that port takes connections.
 * After that the object owns the child, and the destructor stops it and waits for its exit. The
 * port is picked before the configuration that names it, and the files are written before the fork
 * because nginx reads its configuration at startup.
 */
#include "nginx_static.h"

#include "free_port.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumiquill::bench {
namespace {

// Probes with a real TCP connect and sends no request; a loopback port without a listener refuses
// at once, so the caller can poll it cheaply.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

NginxStatic::NginxStatic(const std::filesystem::path& folder, const std::string& body)
    : port_(server::testing::freeLoopbackPort()) {
    std::filesystem::create_directories(folder / "www");
    // The temporary stream closes at the end of the statement, so the file is flushed to its full
    // length before nginx can serve it.
    std::ofstream(folder / "www" / "today.json") << body;
    // Its defaults for a small site, as a packaged nginx would run: a worker per core, no access log.
    std::ofstream(folder / "nginx.conf")
        << "worker_processes auto;\ndaemon off;\npid " << (folder / "nginx.pid").string() << ";\n"
        << "error_log " << (folder / "error.log").string() << ";\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 1000000;\n"
        << "  types { application/json json; }\n"
        << "  client_body_temp_path " << (folder / "tmp").string() << ";\n"
        << "  server { listen 127.0.0.1:" << port_ << "; root " << (folder / "www").string() << "; }\n}\n";
    std::filesystem::create_directories(folder / "tmp");
    const std::string config = (folder / "nginx.conf").string();
    const std::string prefix = folder.string() + "/";
    // With "daemon off" in the configuration nginx stays in the foreground, so this pid remains
    // the master process that the destructor signals and reaps.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execlp("nginx", "nginx", "-p", prefix.c_str(), "-c", config.c_str(), nullptr);
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!accepts(port_)) {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, so a
        // failed exec (exit code 127) is noticed here and not only after ten seconds.
        if (pid_ < 0 || ::waitpid(pid_, &status, WNOHANG) == pid_ ||
            std::chrono::steady_clock::now() > deadline) {
            pid_ = -1;
            throw std::runtime_error("nginx did not start (is it installed? see " +
                                     (folder / "error.log").string() + ")");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

NginxStatic::~NginxStatic() {
    if (pid_ > 0) {
        ::kill(pid_, SIGQUIT); // finishes and ends the workers
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace lumiquill::bench
