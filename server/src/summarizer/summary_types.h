#pragma once
// What a summary generator reads and writes. Dates are calendar-date texts (yyyy-MM-dd) as the summary
// request carries them; category codes are those of categories/category_codes.h.

#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

struct SummaryHighlight {
    std::string id;
    std::string content;
    std::optional<std::string> source;
    std::vector<std::string> categories;
    std::string createdDate;
};

struct SummaryRequest {
    std::vector<SummaryHighlight> highlights; // in the order they should be read (oldest first)
    std::string summarizationType;            // "AUTO", "TASKS", ...; an unknown code reads as "AUTO"
    std::string startDate;
    std::string endDate;
    std::vector<std::string> categories; // empty (or "ALL") means every highlight
};

struct GeneratedSummary {
    std::string title;
    std::string markdownText;
    std::vector<std::string> usedHighlightIds; // in order of first citation
};

class SummaryGenerator {
public:
    virtual ~SummaryGenerator() = default;
    virtual GeneratedSummary generate(const SummaryRequest& request) const = 0;
};

} // namespace lumiquill::server
