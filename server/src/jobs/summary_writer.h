#pragma once
// Writes the content of a summary: reads the user's highlights of the covered interval and runs the
// generator on them.

#include "store/store.h"
#include "summarizer/summary_types.h"

namespace lumiquill::server {

// Throws whatever the store or the generator throws.
SummaryContent writeSummary(Store& store, const SummaryGenerator& generator, const std::string& userId,
                            const SummaryScope& scope);

} // namespace lumiquill::server
