#include "app/server_app.h"

#include "api/routes.h"
#include "app/identity_wiring.h"
#include "app/server_clock.h"
#include "auth/closed_accounts.h"
#include "http/http_server.h"
#include "jobs/background_jobs.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"
#include "util/date_time.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

namespace lumiquill::server {
namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Waits for SIGINT/SIGTERM and stops the listener. Signals stay blocked everywhere else, so no
// handler runs in the middle of a request.
class StopOnSignal {
public:
    explicit StopOnSignal(HttpServer& server)
        : thread_([&server] {
            const sigset_t set = stopSignals();
            int signal = 0;
            sigwait(&set, &signal);
            server.stop();
        }) {}
    ~StopOnSignal() {
        // When the listener ended by itself, wake the waiting thread so it can be joined.
        pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
    }

private:
    std::thread thread_;
};

std::unique_ptr<Store> openStore(const ServerConfig& config) {
    if (config.databaseUrl.empty()) {
        return std::make_unique<SqliteStore>((config.dataDir / "lumiquill.db").string());
    }
    std::cout << "lumiquill-server: using PostgreSQL at " << redactDatabaseUrl(config.databaseUrl)
              << std::endl;
    return std::make_unique<PostgresStore>(config.databaseUrl, config.databaseConnections);
}

// Every open connection is a descriptor: allow as many as the hard limit lets the connection cap use.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

BackgroundJobSettings backgroundJobSettings(const ServerConfig& config, const std::string& publicUrl) {
    BackgroundJobSettings settings;
    settings.summarizerUrl = config.summarizerUrl;
    settings.summarizerModel = config.summarizerModel;
    settings.mail = {config.smtpUrl,
                     config.mailOutbox.empty() ? config.dataDir / "outbox" : config.mailOutbox,
                     config.mailFrom};
    settings.mailEnvironment = processEnvironment();
    settings.publicUrl = publicUrl;
    settings.jobLease = std::chrono::seconds(config.jobLeaseSeconds);
    settings.schedulerTick = std::chrono::seconds(config.schedulerTickSeconds);
    return settings;
}

ListenOptions listenOptions(const ServerConfig& config) {
    ListenOptions options;
    options.host = config.listenHost;
    options.port = config.listenPort;
    options.maxBodyBytes = config.maxBodyBytes;
    options.maxConnections = static_cast<std::size_t>(config.maxConnections);
    options.maxConnectionsPerAddress = static_cast<std::size_t>(config.maxConnectionsPerAddress);
    options.requestTimeout = std::chrono::seconds(config.requestTimeoutSeconds);
    options.idleTimeout = std::chrono::seconds(config.idleTimeoutSeconds);
    options.ioThreads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U));
    // A capture waits in its group's commit on a handler thread; with a thread for every connection of
    // a busy client population, one synced commit serves them all instead of a few at a time.
    options.handlerThreads = std::max(config.databaseConnections, 64);
    return options;
}

bool prepareDataDir(const std::filesystem::path& dir) {
    std::error_code error;
    const bool created = std::filesystem::create_directories(dir, error);
    if (error) {
        std::cerr << "lumiquill-server: cannot create " << dir << ": " << error.message() << '\n';
        return false;
    }
    // Holds the database and the identity signing key: owner only when made here. A folder that
    // existed keeps the permissions its owner chose (it may be shared on purpose, or be a mount).
    if (created) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, error);
    }
    return true;
}

} // namespace

int runServer(const ServerConfig& config) {
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (!config.timeZone.empty() && !setProcessTimeZone(config.timeZone)) {
        std::cerr << "lumiquill-server: unknown time zone: " << config.timeZone << '\n';
        return 2;
    }
    if (!prepareDataDir(config.dataDir)) {
        return 1;
    }
    try {
        AccessLog accessLog(std::cerr);
        raiseDescriptorLimit();
        HttpServer http(accessLog, listenOptions(config));
        const int port = http.bind();
        if (port < 0) {
            std::cerr << "lumiquill-server: cannot listen on " << config.listenHost << ':'
                      << config.listenPort << '\n';
            return 1;
        }
        const std::string publicUrl = config.effectivePublicUrl(port);

        const std::unique_ptr<Store> store = openStore(config);
        const auto categorizer = makeDefaultCategorizer();
        const std::unique_ptr<const Clock> clockOwner = makeServerClock(config, std::cerr);
        const Clock& clock = *clockOwner;
        IdentityWiring identity = wireIdentity(config, publicUrl);

        BackgroundJobs jobs(backgroundJobSettings(config, publicUrl), *store, clock);

        const auto closedAccounts = std::make_shared<auth::ClosedAccounts>(identity.verifier);
        Dispatcher dispatcher(closedAccounts);
        registerApiRoutes(dispatcher,
                          {*store,
                           *categorizer,
                           clock,
                           {config.maxHighlightsPerDay, config.maxSummariesPerDay, kMaxImportedPerDay,
                            config.maxImportBytes},
                           [&jobs] { jobs.wake(); },
                           identity.deleteUser,
                           identity.verifiedEmail,
                           [closedAccounts](const std::string& userId) {
                               // The deleting request is itself in progress; the others get a while.
                               if (!closedAccounts->closeAndDrain(userId, 1, std::chrono::seconds(10))) {
                                   std::cerr << "lumiquill-server: deleting an account whose requests were "
                                                "still running after 10 s\n";
                               }
                           }});
        identity.registerRoutes(dispatcher);

        std::cout << "lumiquill-server listening on " << config.listenHost << ':' << port << " (public URL "
                  << publicUrl << ")" << std::endl;
        StopOnSignal stopper(http);
        http.run(dispatcher);
        std::cout << "lumiquill-server stopped" << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "lumiquill-server: " << error.what() << '\n';
        return 1;
    }
}

} // namespace lumiquill::server
