#pragma once
// Wires the server together from its configuration and runs it until SIGINT or SIGTERM.

#include "app/config.h"

namespace lumiquill::server {

// Returns the process exit code. Blocks SIGINT and SIGTERM in the calling thread (and so in every
// thread it starts) and waits for them on a thread of its own.
int runServer(const ServerConfig& config);

} // namespace lumiquill::server
