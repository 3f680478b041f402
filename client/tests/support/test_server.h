#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

// In a QtTest function: starts `server`, skips the test where lumiquill-server is not built and fails on
// any other reason it could not start.
#define LUMIQUILL_START_TEST_SERVER(server)                                                                  \
    do {                                                                                                     \
        const QString startProblem = (server).start();                                                       \
        if (startProblem.contains(QStringLiteral("not built"))) {                                            \
            QSKIP(qPrintable(startProblem));                                                                 \
        }                                                                                                    \
        QVERIFY2(startProblem.isEmpty(), qPrintable(startProblem));                                          \
    } while (false)

class SecureStore;
namespace identity {
class IdentityClient;
}

// Runs lumiquill-server (path from the LUMIQUILL_SERVER environment variable) on a free loopback port
// with a fresh data folder, for the life of the object. stop() and a later start() bring it back on the
// same port with the same data, as a server that was down for a while.
class TestServer {
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Why the server could not be started, or empty once it answers requests. Port 0 takes the port of
    // the last run (after stop()), or a free one the first time.
    QString start(quint16 port = 0);
    // Flags given to every later start() after the listening address and data folder, such as
    // {"--scheduler-tick-seconds", "1"}.
    void setExtraArguments(const QStringList& arguments) { m_extraArguments = arguments; }
    void stop();
    QUrl baseUrl() const;
    // The publishable key that names this server.
    QString publishableKey() const;
    // Makes this server the backend of the code under test: API_HOST and CLERK_PK of the environment. The
    // endpoint modules read API_HOST once, so call it before their first use.
    void useAsBackend() const;
    // An identity client of this server (its client token in `store`, in memory when none is given) with a
    // new user signed up, whose address starts with `emailPrefix`; null when that does not finish within
    // `timeoutMs`.
    std::unique_ptr<identity::IdentityClient>
    signUpNewUser(const QString& emailPrefix, int timeoutMs = 30000,
                  std::shared_ptr<SecureStore> store = nullptr) const;

    // The stand-in's publishable key for a server on 127.0.0.1:`port`.
    static QString publishableKeyFor(quint16 port);
    QString dataDir() const { return m_dataDir.path(); }
    QString output() const;

private:
    QTemporaryDir m_dataDir;
    QProcess m_process;
    quint16 m_port = 0;
    QStringList m_extraArguments;
};
