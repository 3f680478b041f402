/*
 * Draws random bytes from OpenSSL and spells them as lowercase hex digits, or throws rather than
 * return weak ones.
 */
#include "mail/random_hex.h"

#include "mail/mailer.h"

#include <openssl/rand.h>
#include <vector>

namespace lumiquill::server::mail {

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
        throw MailError("no random numbers available");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes * 2);
    for (unsigned char byte : raw) {
        // High half first: the byte 0xa7 becomes "a7", and small bytes keep their leading zero.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

} // namespace lumiquill::server::mail
