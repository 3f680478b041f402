#pragma once
// The default summary generator: no network, no model. It ranks the sentences of the highlights
// (TextRank), keeps those that fit the summarization type and writes them as Markdown bullets, each
// citing its highlight. Same input, same summary.

#include "summarizer/summary_types.h"

#include <cstddef>

namespace lumiquill::server {

inline constexpr std::size_t kMaxBullets = 10;
inline constexpr std::size_t kMaxBulletsPerHighlight = 3;

GeneratedSummary summarizeExtractively(const SummaryRequest& request);

class ExtractiveSummarizer : public SummaryGenerator {
public:
    GeneratedSummary generate(const SummaryRequest& request) const override {
        return summarizeExtractively(request);
    }
};

// The highlights a request covers: all of them, or those carrying one of the requested categories.
std::vector<const SummaryHighlight*> highlightsInScope(const SummaryRequest& request);

// The title the generators give a summary of this request.
std::string summaryTitleFor(const SummaryRequest& request);

} // namespace lumiquill::server
