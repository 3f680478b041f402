/*
 * Turns percent-encoded text, query strings and form bodies into plain strings, name/value maps
 * and file parts. decodeFormBody picks the parser by content type: urlencoded text goes through
 * parseQueryText and decodePercent, multipart bodies through parseMultipart, which cuts out each
 * part and hands it to parsePart. The parsers work on views of the input and copy what they
 * return, so results outlive the body.
 */
#include "http/form_decoding.h"

#include <cctype>

namespace lumiquill::server {
namespace {

// Returns 0 to 15, or -1 for anything that is not a hex digit: 'C' is lowered to 'c' and gives 12.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of `name` among the "; name=value" parameters of a header value (quotes removed).
std::optional<std::string> headerParameter(std::string_view value, std::string_view name) {
    // Starts at the first semicolon, so the main value, such as "form-data", is skipped. Parameter
    // names are lowered before the comparison, so name must be passed in lower case. The first
    // match wins.
    std::size_t at = value.find(';');
    while (at != std::string_view::npos) {
        const std::size_t end = value.find(';', at + 1);
        const std::string_view item =
            trim(value.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
        const auto equals = item.find('=');
        if (equals != std::string_view::npos && lowerCase(trim(item.substr(0, equals))) == name) {
            std::string_view raw = trim(item.substr(equals + 1));
            // The size check keeps a single quote character from being taken as both the opening
            // and the closing quote.
            if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
                raw = raw.substr(1, raw.size() - 2);
            }
            return std::string(raw);
        }
        at = end;
    }
    return std::nullopt;
}

// One part: header lines, a blank line, the content.
std::optional<FilePart> parsePart(std::string_view part) {
    const auto headerEnd = part.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        return std::nullopt;
    }
    FilePart out;
    std::string_view headers = part.substr(0, headerEnd);
    bool named = false;
    while (!headers.empty()) {
        const auto lineEnd = headers.find("\r\n");
        const std::string_view line = headers.substr(0, lineEnd);
        // Without a further line break this was the last header line, and the empty view ends the
        // loop.
        headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string name = lowerCase(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "content-disposition") {
            auto fieldName = headerParameter(value, "name");
            // An empty name="" still counts as named; only a part with no name parameter at all is
            // rejected below.
            named = fieldName.has_value();
            out.name = fieldName.value_or("");
            out.filename = headerParameter(value, "filename").value_or("");
        } else if (name == "content-type") {
            out.contentType = std::string(value);
        }
    }
    if (!named) {
        return std::nullopt;
    }
    // Skips the four characters of the blank line. The content is copied byte for byte, so binary
    // files survive.
    out.content = std::string(part.substr(headerEnd + 4));
    return out;
}

} // namespace

std::string decodePercent(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text: in "%4" the test is 2 < 2, so the '%' is copied as
        // it is.
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                // Together with the loop's own step this passes all three characters. Decoded
                // output is not read again, so "%2541" becomes "%41", and "%2B" stays a plus even
                // when plusIsSpace is set.
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

std::multimap<std::string, std::string> parseQueryText(std::string_view text) {
    std::multimap<std::string, std::string> out;
    while (!text.empty()) {
        const auto end = text.find('&');
        const std::string_view item = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (item.empty()) {
            continue;
        }
        const auto equals = item.find('=');
        // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of its name or
        // value. Only the first '=' separates: "a=1=2" gives a the value "1=2". Repeated names are
        // all kept.
        out.emplace(decodePercent(item.substr(0, equals), true),
                    equals == std::string_view::npos ? std::string()
                                                     : decodePercent(item.substr(equals + 1), true));
    }
    return out;
}

std::optional<std::vector<FilePart>> parseMultipart(std::string_view contentType, std::string_view body) {
    // Read from the content type as it was sent, not a lowered copy, because boundaries are
    // case-sensitive.
    const auto boundary = headerParameter(contentType, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > 200) {
        return std::nullopt;
    }
    const std::string delimiter = "--" + *boundary;
    // The body must begin with the delimiter; text before the first part is refused.
    if (body.substr(0, delimiter.size()) != delimiter) {
        return std::nullopt;
    }
    std::vector<FilePart> parts;
    std::size_t at = delimiter.size();
    // The line break before a delimiter belongs to the delimiter, so it does not end up in the
    // part's content.
    const std::string separator = "\r\n" + delimiter;
    // At the top of each round, at is just behind a delimiter. There, "--" ends the body and a
    // line break starts another part; anything else, including the end of the body, makes it
    // malformed. A body of only the closing delimiter gives an empty list, not nullopt.
    while (true) {
        if (body.substr(at, 2) == "--") {
            return parts; // the closing delimiter; what follows is an epilogue
        }
        if (body.substr(at, 2) != "\r\n") {
            return std::nullopt;
        }
        const auto next = body.find(separator, at + 2);
        if (next == std::string_view::npos) {
            return std::nullopt;
        }
        auto part = parsePart(body.substr(at + 2, next - at - 2));
        if (!part) {
            return std::nullopt;
        }
        parts.push_back(std::move(*part));
        at = next + separator.size();
    }
}

bool decodeFormBody(HttpRequest& request) {
    const std::string contentType = request.header("content-type");
    const std::string type = lowerCase(contentType);
    // Only the start is compared, because parameters such as the boundary may follow the type.
    if (type.rfind("multipart/form-data", 0) == 0) {
        auto parts = parseMultipart(contentType, request.body);
        if (!parts) {
            return false;
        }
        // The parts hold their own copies by now, so clearing the body loses nothing. After a
        // failed parse it is left untouched.
        request.body.clear();
        for (FilePart& part : *parts) {
            // A part without a filename is a plain field and goes into form as well as files. The
            // copy into form has to come before the move below, which empties the part.
            if (part.filename.empty()) {
                request.form.emplace(part.name, part.content);
            }
            request.files.push_back(std::move(part));
        }
    } else if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
        request.form = parseQueryText(request.body);
    }
    return true;
}

} // namespace lumiquill::server
