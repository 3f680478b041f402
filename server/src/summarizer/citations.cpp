/*
 * Keeps the citation markers in a text in step with its source list. cited_ holds highlight
 * indexes in order of first citation, and a position in it plus one is the number shown. markerFor
 * adds to it, so the source list and the ids are complete only after the last marker has been
 * asked for.
 */
#include "summarizer/citations.h"

#include "summarizer/summary_wording.h"

#include <algorithm>

namespace lumiquill::server {
namespace {

constexpr std::size_t kExcerptBytes = 120;

} // namespace

std::string Citations::markerFor(std::size_t highlight) {
    // Highlights 7, 2 and 7 again give [1], [2] and [1].
    auto it = std::find(cited_.begin(), cited_.end(), highlight);
    if (it == cited_.end()) {
        cited_.push_back(highlight);
        it = cited_.end() - 1;
    }
    return "[" + std::to_string(it - cited_.begin() + 1) + "]";
}

std::string Citations::sourcesMarkdown() const {
    if (cited_.empty()) {
        return {};
    }
    std::string out = "**Sources**\n\n";
    for (std::size_t n = 0; n < cited_.size(); ++n) {
        const SummaryHighlight& h = *highlights_[cited_[n]];
        out += std::to_string(n + 1) + ". \"" + excerpt(h.content, kExcerptBytes) + "\"";
        if (h.source && !h.source->empty()) {
            out += " (" + excerpt(*h.source, kExcerptBytes) + ")";
        }
        out += '\n';
    }
    return out;
}

std::vector<std::string> Citations::citedIds() const {
    std::vector<std::string> ids;
    for (std::size_t index : cited_) {
        ids.push_back(highlights_[index]->id);
    }
    return ids;
}

} // namespace lumiquill::server
