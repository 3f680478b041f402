#include "api/search_snippet.h"

#include "store/search_text.h"
#include "text/stemmer.h"

#include <algorithm>

namespace lumiquill::server {
namespace {

using Mark = std::pair<std::size_t, std::size_t>;

// A word of the passage or of the query, with the form its other forms share.
struct Word {
    SearchWord word;
    std::string stemmed;
};

std::vector<Word> wordsOf(const std::string& text) {
    std::vector<Word> out;
    for (SearchWord& word : searchWordsOf(text)) {
        std::string stemmed = word.cjk ? word.folded : stem(word.folded);
        out.push_back({std::move(word), std::move(stemmed)});
    }
    return out;
}

// Where the query word stands in the passage word, if it matches there: all of a word matched by its
// form or as the start of a word being typed, the characters themselves in a Chinese or Japanese run.
std::optional<Mark> matchIn(const Word& passage, const Word& query, bool prefix) {
    if (query.word.cjk) {
        const std::size_t at =
            passage.word.cjk ? passage.word.folded.find(query.word.folded) : std::string::npos;
        if (at == std::string::npos) {
            return std::nullopt;
        }
        return Mark{passage.word.utf16Begin + utf16Length(passage.word.folded.substr(0, at)),
                    utf16Length(query.word.folded)};
    }
    const bool matches =
        passage.stemmed == query.stemmed || (prefix && passage.word.folded.starts_with(query.word.folded));
    if (!matches || passage.word.cjk) {
        return std::nullopt;
    }
    return Mark{passage.word.utf16Begin, passage.word.utf16Length};
}

// Every place the term's words stand in the passage, one after another.
void markTerm(const std::vector<Word>& passage, const SearchTerm& term, std::vector<Mark>& marks) {
    const std::vector<Word> query = wordsOf(term.text);
    if (query.empty()) {
        return;
    }
    for (std::size_t start = 0; start + query.size() <= passage.size(); ++start) {
        std::vector<Mark> found;
        for (std::size_t i = 0; i < query.size(); ++i) {
            const bool last = i + 1 == query.size();
            const auto mark = matchIn(passage[start + i], query[i], term.prefix && last);
            if (!mark) {
                break;
            }
            found.push_back(*mark);
        }
        if (found.size() == query.size()) {
            marks.insert(marks.end(), found.begin(), found.end());
        }
    }
}

std::vector<Mark> sortedMarks(std::vector<Mark> marks) {
    std::sort(marks.begin(), marks.end());
    std::vector<Mark> out;
    for (const Mark& mark : marks) {
        if (!out.empty() && mark.first < out.back().first + out.back().second) {
            const std::size_t end = std::max(out.back().first + out.back().second, mark.first + mark.second);
            out.back().second = end - out.back().first;
        } else {
            out.push_back(mark);
        }
    }
    return out;
}

// The byte offset of a UTF-16 offset, at the code point holding it.
std::size_t byteAt(const std::string& text, std::size_t units) {
    std::size_t pos = 0;
    std::size_t counted = 0;
    while (pos < text.size() && counted < units) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 1;
        counted += length == 4 ? 2 : 1;
        pos = std::min(text.size(), pos + length);
    }
    return pos;
}

} // namespace

SearchSnippet searchSnippet(const std::string& content, const SearchQuery& query) {
    const std::vector<Word> passage = wordsOf(content);
    std::vector<Mark> marks;
    for (const SearchClause& clause : query.clauses) {
        for (const SearchTerm& term : clause.anyOf) {
            if (!clause.excluded &&
                (term.kind == SearchTermKind::Word || term.kind == SearchTermKind::Phrase)) {
                markTerm(passage, term, marks);
            }
        }
    }
    marks = sortedMarks(std::move(marks));

    const std::size_t total = utf16Length(content);
    if (total <= kSnippetUnits) {
        return {content, marks};
    }
    // Some words of context before the first match, starting at a word where one starts near there.
    const std::size_t first = marks.empty() ? 0 : marks.front().first;
    std::size_t begin = first > kSnippetUnits / 4 ? first - kSnippetUnits / 4 : 0;
    if (begin > 0) {
        for (const Word& word : passage) {
            if (word.word.utf16Begin >= begin) {
                begin = std::min(word.word.utf16Begin, first);
                break;
            }
        }
    }
    std::size_t end = std::min(total, begin + kSnippetUnits);
    if (end < total) {
        for (auto word = passage.rbegin(); word != passage.rend(); ++word) {
            const std::size_t wordEnd = word->word.utf16Begin + word->word.utf16Length;
            if (wordEnd <= end && wordEnd > first) {
                end = wordEnd;
                break;
            }
        }
    }
    const std::size_t beginByte = byteAt(content, begin);
    const std::size_t endByte = byteAt(content, end);
    const std::string lead = begin > 0 ? "..." : "";
    SearchSnippet snippet{lead + content.substr(beginByte, endByte - beginByte) + (end < total ? "..." : ""),
                          {}};
    for (const Mark& mark : marks) {
        if (mark.first >= begin && mark.first + mark.second <= end) {
            snippet.marks.emplace_back(mark.first - begin + lead.size(), mark.second);
        }
    }
    return snippet;
}

} // namespace lumiquill::server
