/*
 * Answers an import's passage and span lookups from three maps that expect() refills for each
 * batch. passages_ and spans_ record what was asked, books_ holds the rows found, and a question
 * outside what was asked is passed on to the store. The import must report each write through
 * written(), after the store has it, or later answers would show the row as it was before.
 */
#include "store/import_lookahead.h"

#include <algorithm>

namespace lumiquill::server {
namespace {

bool meets(const StoredHighlight& row, TextSpan span) {
    return row.span && row.span->first <= span.last && row.span->last >= span.first;
}

} // namespace

void ImportLookahead::expect(const std::vector<std::string>& passageKeys,
                             const std::vector<SpanLookup>& spans) {
    passages_.clear();
    spans_.clear();
    books_.clear();
    for (const std::string& key : passageKeys) {
        // Every key gets an entry, even one that finds no row: an empty entry means the store was
        // asked and has none, while a missing entry sends withPassage() to the store. Repeated
        // keys collapse into one.
        passages_.try_emplace(key);
    }
    std::vector<std::string> keys;
    keys.reserve(passages_.size());
    for (const auto& [key, row] : passages_) {
        keys.push_back(key);
    }
    for (FoundRow& found : keys.empty() ? std::vector<FoundRow>() : rows_.withPassages(keys)) {
        std::optional<StoredHighlight>& kept = passages_[found.key];
        // The first row found stays unless it is a capture and a later one is imported.
        if (!kept || (!kept->bookTitle && found.row.bookTitle)) {
            kept = std::move(found.row);
        }
    }
    for (const SpanLookup& lookup : spans) {
        spans_[lookup.bookKey].push_back(lookup.span);
    }
    for (FoundRow& found : spans.empty() ? std::vector<FoundRow>() : rows_.meetingAny(spans)) {
        std::string id = found.row.id;
        books_[found.key].insert_or_assign(std::move(id), std::move(found.row));
    }
}

std::optional<StoredHighlight> ImportLookahead::withPassage(const std::string& passageKey) {
    const auto found = passages_.find(passageKey);
    return found == passages_.end() ? rows_.withPassage(passageKey) : found->second;
}

std::vector<StoredHighlight> ImportLookahead::meeting(const std::string& bookKey, TextSpan span,
                                                      std::int64_t longest) {
    if (!covers(bookKey, span)) {
        return rows_.meeting(bookKey, span, longest);
    }
    std::vector<StoredHighlight> out;
    if (const auto book = books_.find(bookKey); book != books_.end()) {
        for (const auto& [id, row] : book->second) {
            if (meets(row, span)) {
                out.push_back(row);
            }
        }
    }
    // Gives the order ImportRows::meeting() promises, the latest start first. Each row here passed
    // meets(), so it has a span to compare.
    std::stable_sort(out.begin(), out.end(), [](const StoredHighlight& a, const StoredHighlight& b) {
        return a.span->first > b.span->first;
    });
    return out;
}

void ImportLookahead::written(const StoredHighlight& row, const std::string& bookKey,
                              const std::string& passageKey) {
    // The passages it was found by before no longer lead to it; whether another highlight holds them
    // only the store knows.
    std::erase_if(passages_, [&](const auto& entry) {
        return entry.first != passageKey && entry.second && entry.second->id == row.id;
    });
    if (const auto passage = passages_.find(passageKey); passage != passages_.end()) {
        passage->second = row;
    }
    // The row may meet none of the expected spans; meeting() filters again, so keeping it does no
    // harm.
    if (row.span && spans_.contains(bookKey)) {
        books_[bookKey].insert_or_assign(row.id, row);
    }
}

bool ImportLookahead::covers(const std::string& bookKey, TextSpan span) const {
    const auto book = spans_.find(bookKey);
    return book != spans_.end() &&
           std::any_of(book->second.begin(), book->second.end(), [&](const TextSpan& expected) {
               // The span must lie wholly inside one expected span. With 100 to 200 expected, 120
               // to 150 is answered from memory, but 190 to 210 is not: a row at 205 was never
               // fetched.
               return expected.first <= span.first && span.last <= expected.last;
           });
}

} // namespace lumiquill::server
