#pragma once

namespace lumiquill::server::testing {

// A TCP port on 127.0.0.1 that was free a moment ago (bound once by the OS, then released); a caller
// that must have it retries when another program took it in between.
int freeLoopbackPort();

} // namespace lumiquill::server::testing
