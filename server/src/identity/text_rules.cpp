/*
 * These are stateless rules that look at text byte by byte. An address goes through normalizeEmail
 * before isPlausibleEmail, which itself trims nothing and so refuses surrounding blanks.
 * codePointCount trusts its input to be UTF-8, while isValidUtf8 is the function that establishes
 * it.
 */
#include "identity/text_rules.h"

#include <algorithm>
#include <cctype>

namespace lumiquill::server::identity {

std::string normalizeEmail(std::string_view email) {
    // The cast matters: std::isspace is undefined for negative values, which a byte above 0x7F can
    // be as a plain char.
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
    if (email.empty() || email.size() > kMaxEmailBytes) {
        return false;
    }
    for (char c : email) {
        const auto byte = static_cast<unsigned char>(c);
        // CR and LF fall under the 0x20 limit, so no address can start a new header line. Bytes
        // from 0x80 up are let through.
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
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such as C3
    // A9 counts once.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(length) > text.size()) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            point = (point << 6) | (next & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 AF decodes to 0x2F, below the
        // three-byte minimum, and F4 90 80 80 to 0x110000, past the last code point.
        const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
            return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

} // namespace lumiquill::server::identity
