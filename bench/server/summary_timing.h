#pragma once
// Time the extractive summary generator takes over many highlights, in process.

#include <cstddef>

namespace lumiquill::bench {

struct SummaryTiming {
    double medianMs = 0;
    std::size_t citedHighlights = 0; // by the last run: shows the summary was not empty
};

// Median of `runs` summaries ("AUTO", every category) over `highlights` generated passages.
SummaryTiming timeExtractiveSummary(std::size_t highlights, int runs);

} // namespace lumiquill::bench
