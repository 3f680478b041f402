#pragma once
// What the screen benchmarks share: their figures (median, milliseconds, resident memory) and a throwaway
// lumiquill-server with a new user signed up, which each program's CMake target names as
// LUMIQUILL_SERVER_PATH unless LUMIQUILL_SERVER names another.

#include "identity/identity_client.h"
#include "test_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline double ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

inline double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Starts `server` as the program's backend and signs a new user up; null (said on stderr) when either
// fails. Raise a daily allowance through the environment before, for the server reads it at its start.
inline std::unique_ptr<identity::IdentityClient> startServerAndSignUp(TestServer& server) {
    if (qEnvironmentVariableIsEmpty("LUMIQUILL_SERVER")) {
        qputenv("LUMIQUILL_SERVER", LUMIQUILL_SERVER_PATH);
    }
    if (const QString problem = server.start(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return nullptr;
    }
    server.useAsBackend();
    return server.signUpNewUser(QStringLiteral("bench"));
}
