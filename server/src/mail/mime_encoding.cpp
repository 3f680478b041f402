/*
 * Encodes mail bodies and header values as short ASCII lines. Bodies go through
 * encodeQuotedPrintable one hard line at a time. Header text first loses its control characters,
 * then is folded as it is or turned into base64 encoded-words; display names may be quoted
 * instead. wordsOf and utf8Chunks return views, so the text they were given must outlive the
 * result.
 */
#include "mail/mime_encoding.h"

#include <algorithm>
#include <openssl/evp.h>
#include <vector>

namespace lumiquill::server::mail {
namespace {

// Counts the "=" of a soft break, but not the CRLF.
constexpr std::size_t kQpLineLimit = 76;
constexpr std::size_t kHeaderLineGoal = 78;
// 39 bytes make 52 base64 digits: "=?UTF-8?B?" + 52 + "?=" keeps every encoded line under 76.
constexpr std::size_t kEncodedWordBytes = 39;

constexpr char kHex[] = "0123456789ABCDEF";

std::string hexEscape(unsigned char c) {
    return {'=', kHex[c >> 4], kHex[c & 0x0f]};
}

// One hard line (no break characters) as quoted-printable lines joined by soft breaks.
void appendQpLine(std::string& out, std::string_view line) {
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // A space or tab at the end of a line is escaped, because mail systems may strip it there.
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        const std::string piece = literal ? std::string(1, static_cast<char>(c)) : hexEscape(c);
        // Leave room for the "=" of a soft break unless this piece ends the line.
        const std::size_t room = last ? kQpLineLimit : kQpLineLimit - 1;
        // Tested before the piece is added, so an escape such as "=C3" is not split. 80 letters
        // give 75 and "=", then 5; 76 letters fit on one line.
        if (column + piece.size() > room) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
}

bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Line breaks become spaces, so a value cannot start a header line of its own. Tabs do too, which
// lets wordsOf split at spaces alone.
std::string withoutControls(std::string_view text) {
    std::string clean(text);
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; },
        ' ');
    return clean;
}

std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(' ', start)) != std::string_view::npos) {
        // npos is the largest size, so min turns "no further space" into the end of the text.
        const auto end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}

std::string foldAscii(const std::vector<std::string_view>& words, std::size_t nameLength) {
    std::string out;
    std::size_t column = nameLength;
    for (const auto word : words) {
        if (!out.empty()) {
            // At column 69, a word of 10 would reach 69 + 1 + 10 = 80, past 78, so it moves to a
            // new line, where the leading space makes it end at column 11.
            const bool fold = column + 1 + word.size() > kHeaderLineGoal;
            out += fold ? "\r\n " : " ";
            column = fold ? 1 : column + 1;
        }
        out += word;
        column += word.size();
    }
    return out;
}

// Chunks of at most kEncodedWordBytes that never split a UTF-8 sequence.
std::vector<std::string_view> utf8Chunks(std::string_view text) {
    std::vector<std::string_view> chunks;
    while (!text.empty()) {
        std::size_t size = std::min(kEncodedWordBytes, text.size());
        // Steps back while the next chunk would begin inside a character: after 38 letters, a
        // two-byte character straddles the cut at 39, so the cut moves to 38. The size > 1 test
        // keeps chunks from becoming empty on malformed input, which would loop forever.
        while (size < text.size() && size > 1 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
            --size;
        }
        chunks.push_back(text.substr(0, size));
        text.remove_prefix(size);
    }
    return chunks;
}

std::string encodedWords(std::string_view text) {
    std::string out;
    for (const auto chunk : utf8Chunks(text)) {
        // Decoders drop the break and space between adjacent encoded-words, so the chunks join
        // without an extra blank.
        out += (out.empty() ? "" : "\r\n ") + std::string("=?UTF-8?B?") + base64(chunk) + "?=";
    }
    return out;
}

} // namespace

std::string encodeQuotedPrintable(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find_first_of("\r\n", start), text.size());
        appendQpLine(out, text.substr(start, end - start));
        if (end == text.size()) {
            break;
        }
        out += "\r\n";
        // CRLF counts as one break, as does a lone CR or LF, and each comes out as CRLF. After a
        // final break, start equals the size and one last empty line ends the loop.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return out;
}

std::string encodeHeaderText(std::string_view text, std::size_t nameLength) {
    const std::string clean = withoutControls(text);
    const auto words = wordsOf(clean);
    // Folding needs spaces, so a word of more than 76 characters sends the whole text to
    // encodedWords, which can cut between any two characters.
    const bool wordsFit = std::all_of(words.begin(), words.end(),
                                      [](std::string_view w) { return w.size() + 1 < kHeaderLineGoal; });
    // "=?" would read as the start of an encoded-word, so such text is encoded too.
    if (isPlainAscii(clean) && wordsFit && clean.find("=?") == std::string::npos) {
        return foldAscii(words, nameLength);
    }
    return encodedWords(clean);
}

std::string encodeDisplayName(std::string_view name) {
    const std::string clean = withoutControls(name);
    // Decided before quoting, because an encoded-word is not decoded inside quotes.
    if (!isPlainAscii(clean) || clean.find("=?") != std::string::npos) {
        return encodedWords(clean);
    }
    if (clean.find_first_of("()<>[]:;@\\,.\"") == std::string::npos) {
        return clean;
    }
    std::string quoted = "\"";
    for (char c : clean) {
        // Inside quotes these two need a backslash, or the quoted name would end early or read
        // differently.
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + '"';
}

std::string base64(std::string_view bytes) {
    // The extra byte holds the NUL that EVP_EncodeBlock appends, and the resize drops it: 5 bytes
    // need 4 * (7 / 3) = 8 digits, so 9 bytes.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

} // namespace lumiquill::server::mail
