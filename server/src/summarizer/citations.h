#pragma once
// Numbers the highlights a summary cites, in order of first citation, and writes the "Sources" list
// that the numbers point to.

#include "summarizer/summary_types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lumiquill::server {

class Citations {
public:
    explicit Citations(const std::vector<const SummaryHighlight*>& highlights)
        : highlights_(highlights) {}

    // The marker for a highlight (index into the list given at construction): "[1]", "[2]", ...
    std::string markerFor(std::size_t highlight);

    // "**Sources**" and one numbered line per cited highlight; empty when nothing was cited.
    std::string sourcesMarkdown() const;

    std::vector<std::string> citedIds() const;

private:
    const std::vector<const SummaryHighlight*>& highlights_;
    std::vector<std::size_t> cited_;
};

} // namespace lumiquill::server
