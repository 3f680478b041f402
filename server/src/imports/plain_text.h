#pragma once

#include <string>
#include <string_view>

namespace lumiquill::server {

// The small text operations every reader of highlights files needs, on bytes: the files are UTF-8, whose
// multi-byte sequences never hold an ASCII blank or letter, so these leave them alone.

// The text without the spaces, tabs and line ends around it.
inline std::string_view trimmedBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The text with A-Z as a-z.
inline std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

} // namespace lumiquill::server
