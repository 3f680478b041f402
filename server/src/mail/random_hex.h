#pragma once
// Random hex digits for Message-IDs, MIME boundaries and outbox file names.

#include <cstddef>
#include <string>

namespace lumiquill::server::mail {

// 2 * bytes hex digits from OpenSSL's CSPRNG; throws MailError if it has no entropy.
std::string randomHex(std::size_t bytes);

} // namespace lumiquill::server::mail
