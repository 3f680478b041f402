/*
 * Tries the text as IPv4, then as IPv6, and returns it unchanged when neither parse succeeds or
 * the result cannot be formatted.
 */
#include "util/address_block.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <netinet/in.h>

namespace lumiquill::server {

std::string addressBlock(std::string_view remoteAddress) {
    const std::string text(remoteAddress);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return text;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) {
        return text;
    }
    char out[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], 4);
        return ::inet_ntop(AF_INET, &v4, out, sizeof out) ? std::string(out) : text;
    }
    // Clearing the last 8 of 16 bytes leaves the 64-bit network part, so all hosts in it share one
    // result.
    std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), std::uint8_t{0});
    return ::inet_ntop(AF_INET6, &v6, out, sizeof out) ? std::string(out) + "/64" : text;
}

} // namespace lumiquill::server
