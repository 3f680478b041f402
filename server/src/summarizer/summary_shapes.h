#pragma once
// How each summarization type shapes a summary: which sentences it looks for (its cues), how its bullets
// are written and what its title says. The cue lists are plain word tables; they are matched on stems,
// so "failed" and "failing" meet the cue "fail".

#include <span>
#include <string_view>
#include <vector>

namespace lumiquill::server {

enum class BulletStyle { Plain, Checklist, GroupedByCategory };

struct SummaryShape {
    std::string_view code;
    std::string_view titleLead; // "Tasks in your highlights"
    std::string_view noun;      // "tasks", for the line that admits no cue was found
    BulletStyle style;
    std::span<const std::string_view> cues;        // words or phrases anywhere in the sentence
    std::span<const std::string_view> leadingCues; // words that mark the sentence when they open it
};

// The shape of a type code; an unknown code gets the "AUTO" shape.
const SummaryShape& shapeFor(std::string_view summarizationType);

// Whether a sentence, given as the stems of all its words, matches one of the shape's cues. A shape
// without cues takes every sentence.
class CueMatcher {
public:
    explicit CueMatcher(const SummaryShape& shape);
    bool hasCues() const { return !phrases_.empty() || !leading_.empty(); }
    bool matches(const std::vector<std::string>& stems) const;

private:
    std::vector<std::vector<std::string>> phrases_;
    std::vector<std::string> leading_;
};

} // namespace lumiquill::server
