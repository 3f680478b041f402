// Built when the identity module is absent from the source tree: the server cannot verify tokens.

#include "app/identity_wiring.h"

#include <stdexcept>

namespace lumiquill::server {

IdentityWiring wireIdentity(const ServerConfig&, const std::string&) {
    throw std::runtime_error("this build has no identity module");
}

} // namespace lumiquill::server
