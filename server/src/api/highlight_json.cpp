/*
 * Writes highlights as JSON in two ways: highlightToJson builds a value for one highlight, while
 * highlightsJsonText appends a whole list straight to a string without building values for the
 * ASCII case. Both must keep the same keys, order and value forms, so a field changed in one has
 * to change in the other. totalsToJson gives the counts per family.
 */
#include "api/highlight_json.h"

#include "util/date_time.h"

#include <algorithm>

namespace lumiquill::server {
namespace {

// An absent text becomes null, so the key is still present in the object.
nlohmann::ordered_json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// ASCII text is escaped here as the library escapes it; any other goes through the library, which
// also replaces bytes that are not UTF-8, as jsonResponse does.
void appendString(std::string& out, std::string_view text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        // Dumped compactly with non-ASCII characters left as they are; the replace handler puts
        // U+FFFD for invalid bytes, where the default would throw.
        out += nlohmann::ordered_json(std::string(text))
                   .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const auto plain = [](char c) { return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20; };
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Runs of characters that need no escape go in whole.
        std::size_t end = i;
        while (end < text.size() && plain(text[end])) {
            ++end;
        }
        out.append(text.data() + i, end - i);
        if (end == text.size()) {
            break;
        }
        // Continues at the character that stopped the run; the loop's ++i then steps past it. For
        // a"b the run "a" goes in, the quote is escaped at index 1, and the next run starts at
        // index 2.
        i = end;
        const char c = text[i];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: // the other control characters
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        }
    }
    out += '"';
}

void appendStrings(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        appendString(out, items[i]);
    }
    out += ']';
}

void appendOptional(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        appendString(out, *text);
    } else {
        out += "null";
    }
}

} // namespace

nlohmann::ordered_json highlightToJson(const StoredHighlight& highlight) {
    nlohmann::ordered_json json;
    json["id"] = highlight.id;
    json["content"] = highlight.content;
    json["createdDate"] = formatInstant(highlight.createdAt);
    json["source"] = optionalText(highlight.source);
    json["comment"] = optionalText(highlight.comment);
    json["categories"] = highlight.categories;
    // A number, unlike the boolean favourite; the list writer keeps the same difference.
    json["processed"] = highlight.processed ? 1 : 0;
    json["tags"] = highlight.tags;
    json["favourite"] = highlight.favourite;
    return json;
}

std::string highlightsJsonText(const std::vector<StoredHighlight>& highlights) {
    // Two bytes for the brackets, then per highlight its texts plus 256 for keys, id, date and the
    // rest: 300 bytes of content and a 44-byte comment count as 600. It only sizes the
    // reservation; a low estimate costs a reallocation, not correctness.
    std::size_t expected = 2;
    for (const StoredHighlight& h : highlights) {
        expected += h.content.size() + h.comment.value_or("").size() + 256;
    }
    std::string out;
    out.reserve(expected);
    out += '[';
    for (const StoredHighlight& h : highlights) {
        // Before the first highlight the text is just "[", so a size above 1 means one was written
        // and a comma is due. An empty list ends up as "[]".
        if (out.size() > 1) {
            out += ',';
        }
        out += "{\"id\":";
        appendString(out, h.id);
        out += ",\"content\":";
        appendString(out, h.content);
        out += ",\"createdDate\":";
        appendString(out, formatInstant(h.createdAt));
        out += ",\"source\":";
        appendOptional(out, h.source);
        out += ",\"comment\":";
        appendOptional(out, h.comment);
        out += ",\"categories\":";
        appendStrings(out, h.categories);
        out += h.processed ? ",\"processed\":1" : ",\"processed\":0";
        out += ",\"tags\":";
        appendStrings(out, h.tags);
        out += h.favourite ? ",\"favourite\":true}" : ",\"favourite\":false}";
    }
    return out + "]";
}

nlohmann::ordered_json totalsToJson(const FamilyTotals& totals) {
    nlohmann::ordered_json json;
    // These four keys appear in this order, with 0 for a family that has no count. The total is
    // taken as given, not summed from them.
    for (const char* family : {"productivity", "technology", "learning", "business"}) {
        const auto it = totals.perFamily.find(family);
        json[family] = it == totals.perFamily.end() ? 0 : it->second;
    }
    json["total"] = totals.total;
    return json;
}

} // namespace lumiquill::server
