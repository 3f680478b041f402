#include "store/search_query.h"

#include "store/search_text.h"
#include "util/date_time.h"

#include <optional>

namespace lumiquill::server {
namespace {

// What the reader takes from the text: a term (perhaps excluded), or an OR between two terms.
struct Token {
    SearchTerm term;
    bool excluded = false;
    bool isOr = false;
    bool open = false; // a quote that ran to the end of the text: the last word is still being typed
};

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

bool isBlank(std::string_view text, std::size_t pos) {
    return text[pos] == ' ' || text[pos] == '\t' || text.substr(pos, 3) == kIdeographicSpace;
}

std::size_t blankLength(std::string_view text, std::size_t pos) {
    return text[pos] == ' ' || text[pos] == '\t' ? 1 : kIdeographicSpace.size();
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

class QueryReader {
public:
    explicit QueryReader(std::string_view text)
        : text_(text) {}

    std::optional<Token> next() {
        for (;;) {
            skipBlanks();
            if (pos_ >= text_.size()) {
                return std::nullopt;
            }
            Token token;
            if (text_[pos_] == '-') {
                ++pos_;
                if (pos_ >= text_.size() || isBlank(text_, pos_)) {
                    continue; // a lone minus excludes nothing
                }
                token.excluded = true;
            }
            if (text_[pos_] == '"') {
                ++pos_;
                token.term = {SearchTermKind::Phrase, quoted(token.open)};
                return token;
            }
            const std::string raw = bare();
            if (raw == "OR" && !token.excluded) {
                token.isOr = true;
                return token;
            }
            token.term = qualified(raw, token.open);
            return token;
        }
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_, pos_)) {
            pos_ += blankLength(text_, pos_);
        }
    }

    // Up to the closing quote, or to the end when there is none.
    std::string quoted(bool& open) {
        const std::size_t close = text_.find('"', pos_);
        open = close == std::string_view::npos;
        const std::size_t end = open ? text_.size() : close;
        std::string inside(text_.substr(pos_, end - pos_));
        pos_ = open ? end : end + 1;
        return inside;
    }

    // Up to a blank or a quote.
    std::string bare() {
        const std::size_t begin = pos_;
        while (pos_ < text_.size() && !isBlank(text_, pos_) && text_[pos_] != '"') {
            ++pos_;
        }
        return std::string(text_.substr(begin, pos_ - begin));
    }

    // A qualifier when the name is known and its value fits; a word otherwise. A qualifier's value may
    // be quoted (source:"several words").
    SearchTerm qualified(const std::string& raw, bool& open) {
        const std::size_t colon = raw.find(':');
        if (colon == std::string::npos) {
            return {SearchTermKind::Word, raw};
        }
        const std::string name = lowerAscii(raw.substr(0, colon));
        std::string value = raw.substr(colon + 1);
        const bool quotedValue = value.empty() && pos_ < text_.size() && text_[pos_] == '"';
        std::optional<SearchTermKind> kind;
        if (name == "tag") {
            kind = SearchTermKind::Tag;
        } else if (name == "source") {
            kind = SearchTermKind::Source;
        } else if (name == "category") {
            kind = SearchTermKind::Category;
        } else if (name == "after" && parseCalendarDate(value)) {
            kind = SearchTermKind::After;
        } else if (name == "before" && parseCalendarDate(value)) {
            kind = SearchTermKind::Before;
        } else if (name == "has" && lowerAscii(value) == "comment") {
            kind = SearchTermKind::HasComment;
        } else if (name == "is" && lowerAscii(value) == "favourite") {
            kind = SearchTermKind::IsFavourite;
        }
        if (!kind) {
            return {SearchTermKind::Word, raw};
        }
        if (quotedValue && (*kind == SearchTermKind::Tag || *kind == SearchTermKind::Source ||
                            *kind == SearchTermKind::Category)) {
            ++pos_;
            value = quoted(open);
        }
        if (value.empty()) {
            return {SearchTermKind::Word, raw};
        }
        return {*kind, value};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// A term that can match nothing by its words (punctuation only, an empty phrase) is left out.
bool hasWords(const SearchTerm& term) {
    return !isTextTerm(term) || !searchWordsOf(term.text).empty();
}

bool takesPrefix(const Token& token) {
    switch (token.term.kind) {
    case SearchTermKind::Word:
        return true;
    case SearchTermKind::Phrase:
    case SearchTermKind::Source:
        return token.open || token.term.kind == SearchTermKind::Source;
    default:
        return false;
    }
}

} // namespace

bool isTextTerm(const SearchTerm& term) {
    return term.kind == SearchTermKind::Word || term.kind == SearchTermKind::Phrase ||
           term.kind == SearchTermKind::Tag || term.kind == SearchTermKind::Source;
}

SearchQuery parseSearchQuery(std::string_view text) {
    const std::string valid = validSearchText(text);
    QueryReader reader(valid);
    SearchQuery query;
    bool orPending = false;
    std::optional<Token> last;
    while (auto token = reader.next()) {
        if (token->isOr) {
            orPending = true;
            continue;
        }
        if (!hasWords(token->term)) {
            continue;
        }
        SearchClause* previous = query.clauses.empty() ? nullptr : &query.clauses.back();
        // OR joins two terms the full-text index matches; next to anything else it is ignored.
        if (orPending && previous && !previous->excluded && !token->excluded && isTextTerm(token->term) &&
            isTextTerm(previous->anyOf.back())) {
            previous->anyOf.push_back(token->term);
        } else {
            query.clauses.push_back({{token->term}, token->excluded});
        }
        orPending = false;
        last = std::move(token);
    }
    if (last && !last->excluded && takesPrefix(*last)) {
        query.clauses.back().anyOf.back().prefix = true;
    }
    return query;
}

void resolveSearchDays(SearchQuery& query, const std::string& zone) {
    for (auto& clause : query.clauses) {
        for (auto& term : clause.anyOf) {
            if (term.kind != SearchTermKind::After && term.kind != SearchTermKind::Before) {
                continue;
            }
            const auto day = parseCalendarDate(term.text);
            const auto range = day ? dayRangeInZone(*day, zone) : std::nullopt;
            // A day the zone cannot place (far outside its rules) falls back to the UTC day.
            const auto fallback = day ? dayRangeInZone(*day, "UTC") : std::nullopt;
            term.instant = range ? range->begin : fallback ? fallback->begin : 0;
        }
    }
}

} // namespace lumiquill::server
