/*
 * Writes a summary without a model, by choosing sentences from the highlights themselves.
 * summarizeExtractively narrows the highlights to the requested categories, indexes and ranks
 * their sentences, picks those that fit the summary type and has MarkdownWriter turn them into
 * cited bullets. The stages pass positions instead of copies: a picked value points into the
 * sentence list, and a sentence's highlight into the highlight list. Both lists must therefore
 * stay unchanged until the writer has finished.
 */
#include "summarizer/extractive_summarizer.h"

#include "categories/category_codes.h"
#include "summarizer/citations.h"
#include "summarizer/sentence_index.h"
#include "summarizer/summary_shapes.h"
#include "summarizer/summary_wording.h"
#include "summarizer/text_rank.h"

#include <algorithm>
#include <map>
#include <set>

namespace lumiquill::server {
namespace {

// "ALL" anywhere in the list lifts the filter, even beside other codes, and so does an empty list.
bool wantsEveryCategory(const std::vector<std::string>& categories) {
    return categories.empty() || std::find(categories.begin(), categories.end(), "ALL") != categories.end();
}

// Returns positions in `sentences`, best first, and leaves the list itself alone. The terms are
// handed over in sentence order, so score i belongs to sentence i.
std::vector<std::size_t> rankedOrder(const std::vector<IndexedSentence>& sentences) {
    std::vector<std::vector<int>> terms;
    terms.reserve(sentences.size());
    for (const auto& s : sentences) {
        terms.push_back(s.terms);
    }
    const std::vector<double> scores = textRankScores(terms);
    std::vector<std::size_t> order(sentences.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Ties go to the earlier highlight, then the earlier sentence, so the order never depends on the sort.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (scores[a] != scores[b]) {
            return scores[a] > scores[b];
        }
        if (sentences[a].highlight != sentences[b].highlight) {
            return sentences[a].highlight < sentences[b].highlight;
        }
        return sentences[a].ordinal < sentences[b].ordinal;
    });
    return order;
}

// Walks the ranked sentences and keeps those the matcher accepts, at most kMaxBullets in all and
// kMaxBulletsPerHighlight per highlight, skipping a sentence already taken word for word.
std::vector<std::size_t> pickSentences(const std::vector<IndexedSentence>& sentences,
                                       const std::vector<std::size_t>& order, const CueMatcher* matcher) {
    std::vector<std::size_t> picked;
    std::map<std::size_t, std::size_t> perHighlight;
    std::set<std::string_view> seen;
    for (std::size_t i : order) {
        if (picked.size() == kMaxBullets) {
            break;
        }
        const IndexedSentence& s = sentences[i];
        // The order of these tests matters. A text enters `seen` only after the other two have
        // passed, so a sentence refused because its highlight is full does not block the same
        // words from another highlight. A null matcher accepts any sentence.
        if ((matcher && !matcher->matches(s.stems)) || perHighlight[s.highlight] == kMaxBulletsPerHighlight ||
            !seen.insert(s.text).second) {
            continue;
        }
        ++perHighlight[s.highlight];
        picked.push_back(i);
    }
    return picked;
}

// The group heading of a highlight in an overview: its first known category (among the requested ones
// when a filter is set), or none.
std::optional<std::size_t> groupOf(const SummaryHighlight& h, const SummaryRequest& request) {
    const bool everyCategory = wantsEveryCategory(request.categories);
    for (const auto& code : h.categories) {
        const auto index = categoryIndex(code);
        const bool requested =
            everyCategory ||
            std::find(request.categories.begin(), request.categories.end(), code) != request.categories.end();
        // Codes that are unknown or not asked for are passed over, not treated as the end of the
        // search. With a filter on B, a highlight in A and B goes under B.
        if (index && requested) {
            return index;
        }
    }
    return std::nullopt;
}

// Collects the Markdown in text_ while citations_ numbers the highlights as their bullets are
// written, so the numbers rise in reading order even when groups change the ranked order. It keeps
// references to the highlights and sentences, which must outlive it. finish comes last, once.
class MarkdownWriter {
public:
    MarkdownWriter(const std::vector<const SummaryHighlight*>& highlights,
                   const std::vector<IndexedSentence>& sentences, BulletStyle style)
        : citations_(highlights)
        , sentences_(sentences)
        , bulletLead_(style == BulletStyle::Checklist ? "- [ ] " : "- ") {}

    void line(const std::string& text) { text_ += text + "\n\n"; }
    void heading(const std::string& text) { text_ += "### " + text + "\n\n"; }

    void bullets(const std::vector<std::size_t>& picked) {
        for (std::size_t i : picked) {
            const IndexedSentence& s = sentences_[i];
            text_ += bulletLead_ + s.text + " " + citations_.markerFor(s.highlight) + "\n";
        }
        // The blank line closes the list, so that a following heading or source list starts a new
        // block.
        text_ += "\n";
    }

    // The source list can be written only now, when each bullet has claimed its number. Trailing
    // newlines are then cut and one is put back, so the text ends the same way with or without
    // sources.
    GeneratedSummary finish(std::string title) {
        text_ += citations_.sourcesMarkdown();
        while (!text_.empty() && text_.back() == '\n') {
            text_.pop_back();
        }
        return {std::move(title), text_ + "\n", citations_.citedIds()};
    }

private:
    Citations citations_;
    const std::vector<IndexedSentence>& sentences_;
    std::string bulletLead_;
    std::string text_;
};

void writeGrouped(MarkdownWriter& writer, const std::vector<std::size_t>& picked,
                  const std::vector<IndexedSentence>& sentences,
                  const std::vector<const SummaryHighlight*>& highlights, const SummaryRequest& request) {
    // Groups follow the category list's order; highlights without a category come last.
    std::map<std::size_t, std::vector<std::size_t>> groups;
    // One past the last category index, so it cannot clash with a real group and the sorted map
    // puts it at the end.
    constexpr std::size_t kOther = kCategoryCodes.size();
    for (std::size_t i : picked) {
        // Appending in picked order keeps the best-ranked sentence first within each group.
        groups[groupOf(*highlights[sentences[i].highlight], request).value_or(kOther)].push_back(i);
    }
    for (const auto& [group, members] : groups) {
        // A lone "Other" group gets no heading, as there is nothing to set it apart from; a lone
        // real category still gets one.
        if (groups.size() > 1 || group != kOther) {
            writer.heading(group == kOther ? std::string("Other")
                                           : *categoryHeading(kCategoryCodes[group].code));
        }
        writer.bullets(members);
    }
}

// Brings its own leading space, so callers can join it straight to a word and an absent filter
// leaves no gap. Three labels read " in A, B or C", two read " in A or B".
std::string filterPhrase(const SummaryRequest& request) {
    if (wantsEveryCategory(request.categories)) {
        return {};
    }
    std::string labels;
    for (std::size_t i = 0; i < request.categories.size(); ++i) {
        labels += (i == 0 ? "" : (i + 1 == request.categories.size() ? " or " : ", ")) +
                  categoryLabel(request.categories[i]);
    }
    return " in " + labels;
}

// Tells two empty cases apart: highlights matched but gave no sentences, or none matched at all.
// No ids are reported as used in either.
GeneratedSummary nothingToSummarise(const SummaryRequest& request, bool hadHighlights) {
    const std::string period = periodPhrase(request.startDate, request.endDate);
    const std::string text = hadHighlights ? "Your highlights" + filterPhrase(request) + " " + period +
                                                 " hold no text to summarise.\n"
                                           : "There were no highlights" + filterPhrase(request) + " " +
                                                 period + ", so there is nothing to summarise.\n";
    return {summaryTitleFor(request), text, {}};
}

} // namespace

// The pointers lead into request.highlights and keep its order, so the request must outlive the
// result and its list must not change meanwhile. ChatSummarizer selects through this too, so both
// generators agree on what is in scope.
std::vector<const SummaryHighlight*> highlightsInScope(const SummaryRequest& request) {
    std::vector<const SummaryHighlight*> inScope;
    const bool everyCategory = wantsEveryCategory(request.categories);
    for (const auto& h : request.highlights) {
        const bool matches =
            everyCategory || std::any_of(h.categories.begin(), h.categories.end(), [&](auto& c) {
                return std::find(request.categories.begin(), request.categories.end(), c) !=
                       request.categories.end();
            });
        if (matches) {
            inScope.push_back(&h);
        }
    }
    return inScope;
}

// Both generators take their title from here, so a fallback is titled just like a chat answer.
std::string summaryTitleFor(const SummaryRequest& request) {
    return std::string(shapeFor(request.summarizationType).titleLead) + " " +
           periodPhrase(request.startDate, request.endDate);
}

GeneratedSummary summarizeExtractively(const SummaryRequest& request) {
    const auto highlights = highlightsInScope(request);
    const auto sentences = indexSentences(highlights);
    if (sentences.empty()) {
        return nothingToSummarise(request, !highlights.empty());
    }
    const SummaryShape& shape = shapeFor(request.summarizationType);
    const CueMatcher matcher(shape);
    const auto order = rankedOrder(sentences);
    auto picked = pickSentences(sentences, order, &matcher);

    // Without a cue match the bullets are plain statements, never checklist items.
    const bool fallback = picked.empty();
    MarkdownWriter writer(highlights, sentences, fallback ? BulletStyle::Plain : shape.style);
    if (fallback) {
        // The same ranking is walked again without the cue test; the limits and the check for
        // repeated text still apply.
        picked = pickSentences(sentences, order, nullptr);
        writer.line("No " + std::string(shape.noun) +
                    " stood out in these highlights, so here are their most central sentences instead.");
    }
    // Looks at the shape's own style, not the plain one chosen for a fallback, so a grouped
    // summary keeps its category headings even when no cue matched.
    if (shape.style == BulletStyle::GroupedByCategory) {
        writeGrouped(writer, picked, sentences, highlights, request);
    } else {
        writer.bullets(picked);
    }
    return writer.finish(summaryTitleFor(request));
}

} // namespace lumiquill::server
