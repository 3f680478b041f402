#include "api/highlight_import.h"

#include "api/daily_limit.h"
#include "api/highlight_limits.h"
#include "store/import_rules.h"

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace lumiquill::server {
namespace {

bool isUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// Why the stores could not keep the record as it is, if they could not: the limits of a capture, text
// that is UTF-8 without U+0000 (PostgreSQL keeps no other).
std::optional<std::string> unstorable(const ImportRecord& record) {
    std::vector<const std::string*> texts = {&record.text, &record.title};
    if (record.author) {
        texts.push_back(&*record.author);
    }
    if (record.note) {
        texts.push_back(&*record.note);
    }
    for (const std::string& tag : record.tags) {
        texts.push_back(&tag);
    }
    for (const std::string* text : texts) {
        if (text->find('\0') != std::string::npos || !isUtf8(*text)) {
            return "the record holds text that is not UTF-8";
        }
    }
    const std::size_t sourceBytes = record.title.size() + (record.author ? record.author->size() + 5 : 0);
    if (record.text.size() > kMaxContentBytes || sourceBytes > kMaxSourceBytes ||
        record.note.value_or("").size() > kMaxCommentBytes || record.tags.size() > kMaxTags ||
        std::any_of(record.tags.begin(), record.tags.end(),
                    [](const std::string& tag) { return tag.size() > kMaxTagBytes; })) {
        return "the record is larger than a highlight may be";
    }
    return std::nullopt;
}

// Records read ahead of the one the session is given, so that it can look them up together: a round trip
// to the store each costs more than the record itself.
constexpr std::size_t kLookahead = 256;

class RecordImport {
public:
    RecordImport(ImportSession& session, const ImportSettings& settings, const Categorizer& categorizer)
        : session_(session)
        , settings_(settings)
        , categorizer_(categorizer) {
        counts_.format = settings.format;
    }

    void take(ImportRecord&& record) {
        if (record.kind != RecordKind::Unreadable) {
            if (auto why = unstorable(record)) {
                record.kind = RecordKind::Unreadable;
                record.problem = std::move(why);
            }
        }
        ahead_.push_back(std::move(record));
        if (ahead_.size() >= kLookahead) {
            finish();
        }
    }

    // Hands the records read ahead to the session.
    void finish() {
        std::vector<ImportRecord> records = std::exchange(ahead_, {});
        std::vector<ExpectedRecord> expected;
        for (const ImportRecord& record : records) {
            if ((record.kind == RecordKind::Highlight || record.kind == RecordKind::Note) &&
                !record.text.empty()) {
                expected.push_back({record.title, record.text, record.span});
            }
        }
        session_.expect(expected);
        for (ImportRecord& record : records) {
            give(std::move(record));
        }
    }

    ImportCounts counts() && { return std::move(counts_); }

private:
    void give(ImportRecord&& record) {
        ++counts_.records;
        if (record.problem) {
            report(record);
        }
        switch (record.kind) {
        case RecordKind::Unreadable:
            ++counts_.skipped.unreadable;
            return;
        case RecordKind::Bookmark:
            ++counts_.skipped.bookmark;
            return;
        case RecordKind::ClippingLimit:
            ++counts_.skipped.clippingLimit;
            return;
        case RecordKind::Note:
        case RecordKind::Highlight:
            break;
        }
        if (record.text.empty()) {
            ++counts_.skipped.empty;
        } else if (record.kind != RecordKind::Note || !attached(record)) {
            add(record);
        }
    }

    void report(const ImportRecord& record) {
        if (counts_.errors.size() < kMaxReportedProblems) {
            counts_.errors.push_back(
                {static_cast<std::size_t>(counts_.records), record.line, *record.problem});
        }
    }

    // A note goes with the highlight whose span holds its place (Kindle notes sit at the end of theirs).
    bool attached(const ImportRecord& note) {
        if (!note.span) {
            return false;
        }
        NoteOutcome outcome = session_.attachNote(note.title, note.span->last, note.text);
        if (outcome == NoteOutcome::NoHighlight && note.span->first != note.span->last) {
            outcome = session_.attachNote(note.title, note.span->first, note.text);
        }
        counts_.notesAttached += outcome == NoteOutcome::Attached ? 1 : 0;
        counts_.duplicates += outcome == NoteOutcome::AlreadyAttached ? 1 : 0;
        return outcome != NoteOutcome::NoHighlight;
    }

    void add(ImportRecord& record) {
        ImportedHighlight highlight;
        highlight.categories = categorizer_.categorize(record.text);
        highlight.content = std::move(record.text);
        highlight.title = std::move(record.title);
        highlight.author = std::move(record.author);
        highlight.comment = std::move(record.note);
        highlight.tags = std::move(record.tags);
        highlight.createdAt = record.createdAt.value_or(settings_.now);
        // A note of its own keeps no span: a later note at its place belongs to a highlight, not to it.
        if (record.kind == RecordKind::Highlight) {
            highlight.span = record.span;
        }
        switch (session_.add(highlight)) {
        case ImportOutcome::Added:
            ++counts_.added;
            if (counts_.preview.size() < kPreviewPassages) {
                counts_.preview.push_back({highlight.content,
                                           importedSource(highlight.title, highlight.author),
                                           highlight.createdAt});
            }
            return;
        case ImportOutcome::Duplicate:
            ++counts_.duplicates;
            return;
        case ImportOutcome::OverLimit:
            throw dailyLimitReached("imported highlights", settings_.maxImported, settings_.now);
        }
    }

    ImportSession& session_;
    const ImportSettings& settings_;
    const Categorizer& categorizer_;
    ImportCounts counts_;
    std::vector<ImportRecord> ahead_;
};

} // namespace

ImportCounts importRecords(ImportSession& session, std::string_view bytes, const ImportSettings& settings,
                           const Categorizer& categorizer) {
    RecordImport import(session, settings, categorizer);
    try {
        readRecords(settings.format, bytes, settings.zone,
                    [&](ImportRecord&& record) { import.take(std::move(record)); });
    } catch (const UnreadableFile&) {
        import.finish(); // what came before it answers first, as when records went in one by one
        throw;
    }
    import.finish();
    return std::move(import).counts();
}

} // namespace lumiquill::server
