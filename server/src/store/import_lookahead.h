#pragma once
// The lookups of the records an import expects next, made for all of them in two statements and then
// answered from memory. What the import writes meanwhile is applied to the answers, so a record meets
// the ones before it in the same batch as it would meet them in the store. A lookup outside the batch,
// or of a passage whose highlight a write moved to another passage, goes to the store, which has every
// write by then. Holds one batch at a time.

#include "store/import_rules.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

class ImportLookahead {
public:
    explicit ImportLookahead(ImportRows& rows)
        : rows_(rows) {}

    // Forgets the previous batch and looks up this one's passages and spans.
    void expect(const std::vector<std::string>& passageKeys, const std::vector<SpanLookup>& spans);
    // As ImportRows::withPassage and ImportRows::meeting.
    std::optional<StoredHighlight> withPassage(const std::string& passageKey);
    std::vector<StoredHighlight> meeting(const std::string& bookKey, TextSpan span, std::int64_t longest);
    // What the import wrote: an imported highlight as it is stored now, with its keys.
    void written(const StoredHighlight& row, const std::string& bookKey, const std::string& passageKey);

private:
    bool covers(const std::string& bookKey, TextSpan span) const;

    ImportRows& rows_;
    // Every expected passage key, with its highlight (an imported one when there are both).
    std::map<std::string, std::optional<StoredHighlight>> passages_;
    std::map<std::string, std::vector<TextSpan>> spans_; // the expected spans, by book key
    // By book key, then id: the imported highlights meeting any expected span of their book, and those
    // written since the lookup.
    std::map<std::string, std::map<std::string, StoredHighlight>> books_;
};

} // namespace lumiquill::server
