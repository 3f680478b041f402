#pragma once
// Reads back what the mail module writes, so tests check messages the way a mail program would.

#include <openssl/evp.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server::testing {

inline std::vector<std::string> crlfLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n", start)) {
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

inline std::string headerBlock(const std::string& message) {
    return message.substr(0, message.find("\r\n\r\n") + 2);
}

// The unfolded value of the first header with this name in the message's own header block.
inline std::optional<std::string> header(const std::string& message, const std::string& name) {
    const std::string block = "\r\n" + headerBlock(message);
    const auto at = block.find("\r\n" + name + ": ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::string value;
    for (auto i = at + name.size() + 4; i < block.size(); ++i) {
        if (block.compare(i, 2, "\r\n") == 0) {
            if (i + 2 >= block.size() || (block[i + 2] != ' ' && block[i + 2] != '\t')) {
                break;
            }
            i += 1; // unfold: drop the CRLF, keep the white space
            continue;
        }
        value += block[i];
    }
    return value;
}

// Trailing white space on encoded lines is dropped first, as RFC 2045 tells decoders to do.
inline std::string decodeQuotedPrintable(std::string_view encoded) {
    const auto lines = crlfLines(encoded);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : "\r\n") + lines[i].substr(0, lines[i].find_last_not_of(" \t") + 1);
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2; // soft break
        } else {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

inline std::string decodeBase64(std::string_view text) {
    std::string out(text.size(), '\0');
    const int size =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    const auto padding = text.size() - text.find_last_not_of('=') - 1;
    out.resize(size < 0 ? 0 : static_cast<std::size_t>(size) - padding);
    return out;
}

// "=?UTF-8?B?...?=" words decoded; the white space between adjacent words dropped, as RFC 2047 says.
inline std::string decodeEncodedWords(const std::string& value) {
    std::string out;
    std::size_t at = 0;
    bool previousWasEncoded = false;
    while (at < value.size()) {
        const auto start = value.find("=?UTF-8?B?", at);
        std::string between = value.substr(at, start == std::string::npos ? std::string::npos : start - at);
        const bool onlySpace = between.find_first_not_of(" \t") == std::string::npos;
        out += previousWasEncoded && onlySpace && start != std::string::npos ? "" : between;
        if (start == std::string::npos) {
            break;
        }
        const auto end = value.find("?=", start + 10);
        out += decodeBase64(value.substr(start + 10, end - start - 10));
        at = end + 2;
        previousWasEncoded = true;
    }
    return out;
}

// The decoded body of the first part with this content type (text/plain or text/html).
inline std::string partText(const std::string& message, const std::string& contentType) {
    const auto type = message.find("Content-Type: " + contentType + ";");
    const auto start = message.find("\r\n\r\n", type) + 4;
    const auto boundary = message.find("\r\n--=_", start); // boundaries start "=_"
    const auto end = boundary == std::string::npos ? message.size() - 2 : boundary;
    return decodeQuotedPrintable(std::string_view(message).substr(start, end - start));
}

} // namespace lumiquill::server::testing
