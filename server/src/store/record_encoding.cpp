/*
 * Turns record fields into the text forms the stores keep or compare, through functions that share
 * no state. Lists and cited highlights become JSON and are parsed back on reading; captures and
 * passages become hash keys; search input becomes words, an FTS5 query or an SQL condition. The
 * keys build on one another, from foldedText through foldedWords and bookKey to passageKey, so a
 * change in the folding gives the same passage another key than before. Checks for NUL characters
 * throw before a text is stored.
 */
#include "store/record_encoding.h"

#include "store/store.h"
#include "util/token_hash.h"

#include <array>
#include <cctype>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace lumiquill::server {

// An empty list gives "[]". Text that is not valid UTF-8 makes dump throw.
std::string toJsonArray(const std::vector<std::string>& items) {
    return nlohmann::json(items).dump();
}

namespace {

// Bytes from 0x80 up count as word bytes, which keeps multi-byte UTF-8 characters whole. The
// unsigned parameter matters: isalnum is undefined for negative values.
bool isWordByte(unsigned char c) {
    return std::isalnum(c) != 0 || c >= 0x80;
}

// Collects the strings of a flat array of strings as the parser meets them, without building the
// document first (two of these per highlight read were a visible share of reading a day).
class StringArrayReader final : public nlohmann::json::json_sax_t {
public:
    std::vector<std::string> items;

    // Accepts strings directly inside the outer array only; a bare string arrives at depth 0 and
    // is refused. Returning false from a callback stops the parser and makes sax_parse return
    // false.
    bool string(string_t& value) override {
        if (depth_ != 1) {
            return false;
        }
        items.push_back(std::move(value));
        return true;
    }
    // The outer array brings the depth to 1; a nested one would make it 2 and ends the parse.
    bool start_array(std::size_t) override { return ++depth_ == 1; }
    bool end_array() override { return --depth_ == 0; }
    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }
    // Reports bad syntax by the return value, so that fromJsonArray can throw its own StoreError.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        return false;
    }

private:
    int depth_ = 0;
};

} // namespace

// All or nothing: for ["a",1] the reader has already collected "a" when the number stops it, and
// the exception discards it. An empty text throws too, while "[]" gives an empty list.
std::vector<std::string> fromJsonArray(const std::string& text) {
    StringArrayReader reader;
    if (!nlohmann::json::sax_parse(text, &reader)) {
        throw StoreError("a stored list is not a JSON array of strings");
    }
    // The move is needed, as returning a member of a local object would otherwise copy it.
    return std::move(reader.items);
}

std::string dedupeKey(const NewHighlight& h) {
    // A missing source becomes null and so differs from an empty one.
    const nlohmann::json source = h.source ? nlohmann::json(*h.source) : nlohmann::json(nullptr);
    // The JSON array keeps the fields apart, so characters cannot pass from content to source and
    // give the same material. Invalid UTF-8 is replaced instead of throwing.
    const std::string material = nlohmann::json::array({h.content, h.createdAt, source})
                                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(material.data(), material.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw StoreError("digest failed");
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    // Only the bytes written count: the buffer has room for the largest digest, SHA-256 fills 32
    // bytes and the key has 64 characters. The high half comes first, so 0xA7 becomes "a7".
    for (unsigned int i = 0; i < length; ++i) {
        key.push_back(hex[digest[i] >> 4]);
        key.push_back(hex[digest[i] & 0x0F]);
    }
    return key;
}

std::string foldedText(std::string_view text) {
    static constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(kNoBreakSpace)) {
            // Together with the loop's own step this passes the two bytes of the no-break space;
            // the mark below takes three in the same way.
            ++i;
            continue;
        }
        if (rest.starts_with(kByteOrderMark)) {
            i += 2;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes of multi-byte characters are copied unchanged, so only ASCII letters change case:
        // "Big Idea" becomes "bigidea".
        if (std::isspace(byte) == 0 || byte >= 0x80) {
            out.push_back(static_cast<char>(byte < 0x80 ? std::tolower(byte) : byte));
        }
    }
    return out;
}

// "Don't stop." becomes "dontstop"; punctuation outside ASCII stays.
std::string foldedWords(std::string_view text) {
    std::string words = foldedText(text);
    std::erase_if(words, [](char c) { return !isWordByte(static_cast<unsigned char>(c)); });
    return words;
}

std::string bookKey(const std::string& bookTitle) {
    return foldedWords(bookTitle);
}

// Neither part can hold a line break after folding, so the one between them marks the boundary
// clearly: "ab" with "c" differs from "a" with "bc". The passage keeps its punctuation, unlike the
// title.
std::string passageKey(const std::string& bookTitle, const std::string& content) {
    return tokenHash(bookKey(bookTitle) + '\n' + foldedText(content));
}

const char* supportKindName(SupportKind kind) {
    switch (kind) {
    case SupportKind::Feedback:
        return "feedback";
    case SupportKind::FeatureRequest:
        return "feature_request";
    case SupportKind::BugReport:
        return "bug_report";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

std::string toJsonRefs(const std::vector<SummaryHighlightRef>& refs) {
    // Made an array explicitly, since a default json value would be written as null when there are
    // no refs.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& ref : refs) {
        array.push_back({{"id", ref.id}, {"content", ref.content}});
    }
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Malformed text or a missing member throws the JSON library's exception, not StoreError.
std::vector<SummaryHighlightRef> fromJsonRefs(const std::string& text) {
    std::vector<SummaryHighlightRef> refs;
    for (const auto& item : nlohmann::json::parse(text)) {
        refs.push_back({item.at("id").get<std::string>(), item.at("content").get<std::string>()});
    }
    return refs;
}

namespace {

void requireNoNul(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        throw StoreError("text with a NUL character cannot be stored");
    }
}

} // namespace

namespace {

// One template serves both highlight types, as they name these fields alike.
template <typename Highlight>
void requireStorableFields(const Highlight& highlight) {
    requireNoNul(highlight.content);
    requireNoNul(highlight.source.value_or(""));
    requireNoNul(highlight.comment.value_or(""));
    for (const auto& tag : highlight.tags) {
        requireNoNul(tag);
    }
}

} // namespace

void requireStorableText(const NewHighlight& highlight) {
    requireStorableFields(highlight);
}

void requireStorableText(const StoredHighlight& highlight) {
    requireStorableFields(highlight);
}

// Works on its own copy, so the caller's highlight stays as it was.
StoredHighlight applyEdit(StoredHighlight highlight, const HighlightEdit& edit) {
    if (edit.content) {
        highlight.content = *edit.content;
    }
    if (edit.source) {
        highlight.source = *edit.source;
    }
    if (edit.comment) {
        highlight.comment = *edit.comment;
    }
    if (edit.tags) {
        highlight.tags = *edit.tags;
    }
    if (edit.categories) {
        // The new list replaces the old one whole, and only the codes are kept. An empty list
        // clears the categories and still marks the highlight processed.
        highlight.categories.clear();
        for (const auto& category : *edit.categories) {
            highlight.categories.push_back(category.code);
        }
        highlight.processed = true;
    }
    return highlight;
}

void requireStorableText(const SummaryContent& content) {
    requireNoNul(content.title);
    requireNoNul(content.text);
    for (const auto& ref : content.highlights) {
        requireNoNul(ref.content);
    }
}

// "Self-care 101" gives self, care and 101. Repeated words are kept.
std::vector<std::string> searchWords(const std::string& term) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : term) {
        const auto byte = static_cast<unsigned char>(c);
        if (isWordByte(byte)) {
            word.push_back(static_cast<char>(std::tolower(byte)));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word.
            word.clear();
        }
    }
    // The last word has no separator after it to close it.
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

// The words time and boxing give "time" "boxing", which FTS5 reads as both being required. No
// words give an empty query.
std::string fts5AllWordsQuery(const std::vector<std::string>& words) {
    std::string query;
    for (const auto& word : words) {
        // Words hold no '"' (it separates words), so quoting needs no escaping.
        query += (query.empty() ? "\"" : " \"") + word + "\"";
    }
    return query;
}

// The placeholder is put into the SQL twice, so it must be a numbered or named one that binds a
// single value, never the name itself. The surrounding query must call the highlights table h.
std::string categorySearchCondition(const std::string& placeholder) {
    return "EXISTS (SELECT 1 FROM highlight_categories c WHERE c.highlight_id = h.id AND (lower(c.code) = " +
           placeholder + " OR lower(c.family) = " + placeholder + "))";
}

// Adding 32 lowers an ASCII letter whatever the locale: "Time-management" becomes
// "time_management", ready to compare with the lowered code or family.
std::string searchCategoryName(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += (c == ' ' || c == '-') ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return out;
}

} // namespace lumiquill::server
