/*
 * Decides for each imported record whether it is added, merged into a highlight already stored, or
 * refused by the day's allowance. Reads go through the lookahead and writes go to the rows first
 * and then to the lookahead, so a record sees the ones before it. The longest span of each book is
 * kept beside them, because span lookups use it to bound their search. Nothing is counted on the
 * day until commit(), which passes on the number added.
 */
#include "store/import_rules.h"

#include "store/import_lookahead.h"
#include "store/record_encoding.h"

#include <algorithm>
#include <map>

namespace lumiquill::server {
namespace {

// An imported highlight's dedupe key is its passage key, apart from the capture keys, so an import
// never collides with a capture of the same text, time and source.
constexpr const char* kImportKeyPrefix = "import:";
// Keys given to older highlights per round, so a large account is keyed without holding it whole.
constexpr int kKeyingBatch = 500;

// Highlights without a book title fall back to their source, so a capture gets a passage key under
// that text.
std::string titleOf(const StoredHighlight& row) {
    return row.bookTitle ? *row.bookTitle : row.source.value_or("");
}

// Compares just the fields that merge() can change. A missing span is compared as (-1, -1).
bool sameRow(const StoredHighlight& a, const StoredHighlight& b) {
    const auto spanKey = [](const std::optional<TextSpan>& span) {
        return span ? std::pair(span->first, span->last) : std::pair<std::int64_t, std::int64_t>(-1, -1);
    };
    return a.content == b.content && a.comment == b.comment && a.createdAt == b.createdAt &&
           spanKey(a.span) == spanKey(b.span);
}

// A highlight just inserted as a read of it would give it back.
StoredHighlight storedAs(const std::string& id, const NewHighlight& h) {
    StoredHighlight row;
    row.id = id;
    row.content = h.content;
    row.createdAt = h.createdAt;
    row.source = h.source;
    row.comment = h.comment;
    for (const Category& category : h.categories) {
        row.categories.push_back(category.code);
    }
    row.tags = h.tags;
    row.processed = h.processed;
    row.bookTitle = h.bookTitle;
    row.span = h.span;
    return row;
}

class RulesSession final : public ImportSession {
public:
    // Older highlights are keyed before any record is looked at; otherwise withPassage() could not
    // find them and their passages would be added again.
    RulesSession(std::unique_ptr<ImportRows> rows, DailyAllowance allowance, UtcMillis receivedAt)
        : rows_(std::move(rows))
        , lookahead_(*rows_)
        , allowance_(std::move(allowance))
        , receivedAt_(receivedAt) {
        keyOlderHighlights();
        counted_ = rows_->importedOn(allowance_.day);
    }

    void expect(const std::vector<ExpectedRecord>& records) override {
        std::vector<std::string> keys;
        std::vector<SpanLookup> spans;
        for (const ExpectedRecord& record : records) {
            keys.push_back(passageKey(record.title, record.content));
            if (record.span) {
                std::string book = bookKey(record.title);
                // Read before the call below moves `book` away; a braced list is evaluated left to
                // right, so asking inside it would use a moved-from key.
                const std::int64_t longest = longestSpanOf(book);
                spans.push_back({std::move(book), *record.span, longest});
            }
        }
        lookahead_.expect(keys, spans);
    }

    ImportOutcome add(const ImportedHighlight& highlight) override {
        const std::string key = passageKey(highlight.title, highlight.content);
        // Both duplicate checks come before the allowance, so a record that only merges is still
        // accepted once the day is full.
        if (auto same = lookahead_.withPassage(key)) {
            // No book title means a capture: the record counts as a duplicate and the capture
            // stays as it is.
            if (same->bookTitle) {
                merge(*same, highlight);
            }
            return ImportOutcome::Duplicate;
        }
        if (auto earlier = rehighlighted(highlight)) {
            merge(*earlier, highlight);
            return ImportOutcome::Duplicate;
        }
        // A negative maximum means no limit. With a maximum of 50 and 48 counted earlier, two
        // records are added; for the third, 48 + 2 reaches 50 and it is over the limit.
        if (allowance_.max >= 0 && counted_ + added_ >= allowance_.max) {
            return ImportOutcome::OverLimit;
        }
        const std::string book = bookKey(highlight.title);
        const NewHighlight added = newHighlight(highlight);
        const std::string id = rows_->insert(added, book, key, kImportKeyPrefix + key);
        lookahead_.written(storedAs(id, added), book, key);
        noteSpan(book, highlight.span);
        ++added_;
        return ImportOutcome::Added;
    }

    NoteOutcome attachNote(const std::string& title, std::int64_t at, const std::string& note) override {
        const std::string book = bookKey(title);
        // The position is looked up as a span of one point, both ends included. When several
        // highlights hold it, the one starting latest gets the note: at 155, a highlight from 150
        // to 160 is preferred to one from 100 to 180.
        const auto holding = lookahead_.meeting(book, {at, at}, longestSpanOf(book));
        if (holding.empty()) {
            return NoteOutcome::NoHighlight;
        }
        StoredHighlight row = holding.front();
        if (row.comment == note) {
            return NoteOutcome::AlreadyAttached;
        }
        // The note replaces any comment the highlight had.
        row.comment = note;
        write(row);
        return NoteOutcome::Attached;
    }

    void commit() override { rows_->commit(allowance_.day, added_); }

private:
    void keyOlderHighlights() {
        // The loop ends only because setPassageKey() takes a row out of what unkeyed() returns;
        // each round asks for the first remaining batch again.
        for (auto batch = rows_->unkeyed(kKeyingBatch); !batch.empty();
             batch = rows_->unkeyed(kKeyingBatch)) {
            for (const StoredHighlight& row : batch) {
                rows_->setPassageKey(row.id, passageKey(titleOf(row), row.content));
            }
        }
    }

    // Finds an imported highlight of the same book whose span meets this one and whose folded text
    // contains, or is contained in, the new text. The first match wins, which is the one starting
    // latest. Records without a span are matched by passage key alone.
    std::optional<StoredHighlight> rehighlighted(const ImportedHighlight& highlight) {
        if (!highlight.span) {
            return std::nullopt;
        }
        const std::string text = foldedWords(highlight.content);
        if (text.empty()) {
            return std::nullopt; // punctuation alone is in every passage
        }
        const std::string book = bookKey(highlight.title);
        for (StoredHighlight& row : lookahead_.meeting(book, *highlight.span, longestSpanOf(book))) {
            const std::string stored = foldedWords(row.content);
            // An empty string is found in every text, so a stored row that folds to nothing has to
            // be left out as well.
            if (!stored.empty() &&
                (stored.find(text) != std::string::npos || text.find(stored) != std::string::npos)) {
                return std::move(row);
            }
        }
        return std::nullopt;
    }

    // The longer text with its date, the latest note, and the span of both.
    void merge(const StoredHighlight& row, const ImportedHighlight& highlight) {
        StoredHighlight merged = row;
        // Lengths are compared after folding, and on a tie the stored text and its date stay.
        if (foldedWords(highlight.content).size() > foldedWords(row.content).size()) {
            merged.content = highlight.content;
            merged.createdAt = highlight.createdAt;
        }
        // The date compared is the stored row's own, not the one the merge may just have taken
        // over. A record older than the row supplies its note only when the row has none.
        if (highlight.comment && (!row.comment || highlight.createdAt >= row.createdAt)) {
            merged.comment = highlight.comment;
        }
        if (highlight.span) {
            // Spans of 100 to 140 and 120 to 180 become 100 to 180.
            merged.span = row.span ? TextSpan{std::min(row.span->first, highlight.span->first),
                                              std::max(row.span->last, highlight.span->last)}
                                   : *highlight.span;
        }
        // Importing the same file again usually changes nothing, and then no write is made.
        if (!sameRow(merged, row)) {
            write(merged);
        }
    }

    // Both keys are worked out again because a merge may have replaced the text they come from.
    // The store is updated before the lookahead, which may drop an answer and leave the next
    // lookup to the store.
    void write(const StoredHighlight& row) {
        const std::string key = passageKey(titleOf(row), row.content);
        const std::string book = bookKey(titleOf(row));
        rows_->update(row, key, kImportKeyPrefix + key);
        lookahead_.written(row, book, key);
        noteSpan(book, row.span);
    }

    // Asked of the store once a book per import, then kept up as this import adds and widens spans.
    std::int64_t longestSpanOf(const std::string& book) {
        auto found = longestSpans_.find(book);
        if (found == longestSpans_.end()) {
            found = longestSpans_.emplace(book, rows_->longestSpan(book)).first;
        }
        return found->second;
    }

    // Keeps the bound at least as long as each span written; were it too short, a lookup could
    // miss a long highlight that starts well before the span asked for. It never shrinks. A span
    // from 100 to 180 counts as 80.
    void noteSpan(const std::string& book, const std::optional<TextSpan>& span) {
        if (span) {
            // The store is asked only for a book this import has not seen yet.
            longestSpans_[book] = std::max(longestSpanOf(book), span->last - span->first);
        }
    }

    NewHighlight newHighlight(const ImportedHighlight& imported) const {
        NewHighlight h;
        h.content = imported.content;
        h.createdAt = imported.createdAt;
        h.source = importedSource(imported.title, imported.author);
        h.comment = imported.comment;
        h.tags = imported.tags;
        h.categories = imported.categories;
        // Imported highlights are stored as processed from the start, and all of one import share
        // the same receivedAt.
        h.processed = true;
        h.receivedAt = receivedAt_;
        h.bookTitle = imported.title;
        h.span = imported.span;
        return h;
    }

    // Declared before lookahead_, which is built from a reference to these rows and so needs them
    // to exist first.
    std::unique_ptr<ImportRows> rows_;
    ImportLookahead lookahead_;
    DailyAllowance allowance_;
    UtcMillis receivedAt_;
    // What imports had already added on the day when this session began; added_ counts this
    // session alone, and commit() passes on only that.
    int counted_ = 0;
    int added_ = 0;
    std::map<std::string, std::int64_t> longestSpans_; // by book key
};

} // namespace

// A key without a row leaves no entry in the result, so callers match rows by FoundRow::key and
// not by position.
std::vector<FoundRow> ImportRows::withPassages(const std::vector<std::string>& passageKeys) {
    std::vector<FoundRow> found;
    for (const std::string& key : passageKeys) {
        if (auto row = withPassage(key)) {
            found.push_back({key, std::move(*row)});
        }
    }
    return found;
}

std::vector<FoundRow> ImportRows::meetingAny(const std::vector<SpanLookup>& lookups) {
    std::vector<FoundRow> found;
    for (const SpanLookup& lookup : lookups) {
        for (StoredHighlight& row : meeting(lookup.bookKey, lookup.span, lookup.longest)) {
            found.push_back({lookup.bookKey, std::move(row)});
        }
    }
    return found;
}

std::unique_ptr<ImportSession> importSession(std::unique_ptr<ImportRows> rows, DailyAllowance allowance,
                                             UtcMillis receivedAt) {
    // The session owns the rows, and its constructor already reads and writes through them, so a
    // store failure can surface here.
    return std::make_unique<RulesSession>(std::move(rows), std::move(allowance), receivedAt);
}

std::optional<std::string> importedSource(const std::string& title,
                                          const std::optional<std::string>& author) {
    // Without a title the author is returned as given, which may be nullopt. With a title, an
    // empty author is treated like a missing one, so no dash is left dangling.
    if (title.empty()) {
        return author;
    }
    if (!author || author->empty()) {
        return title;
    }
    return title + " \u2014 " + *author;
}

} // namespace lumiquill::server
