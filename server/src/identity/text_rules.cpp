#include "identity/text_rules.h"

#include <algorithm>
#include <cctype>

namespace lumiquill::server::identity {

std::string normalizeEmail(std::string_view email) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!email.empty() && isSpace(email.front())) {
        email.remove_prefix(1);
    }
    while (!email.empty() && isSpace(email.back())) {
        email.remove_suffix(1);
    }
    std::string out(email);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

bool isPlausibleEmail(std::string_view email) {
    if (email.empty() || email.size() > 254) {
        return false;
    }
    for (char c : email) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '<' || c == '>' || c == ',' || c == ';') {
            return false;
        }
    }
    const size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view domain = email.substr(at + 1);
    const size_t dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && domain.back() != '.';
}

std::size_t codePointCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace lumiquill::server::identity
