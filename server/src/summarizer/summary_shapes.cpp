/*
 * Holds the cue words of the summary types, finds the shape for a type code and tests sentences
 * against its cues. CueMatcher stems the cues once, on construction, and matches then compares
 * those stems with the stems of a sentence. The tables are constants with static storage, so the
 * views and spans inside a shape, and the reference shapeFor returns, stay valid for the whole
 * run. A new type needs a row in kShapes and, if it looks for particular words, a cue table above
 * it.
 */
#include "summarizer/summary_shapes.h"

#include "text/stemmer.h"

#include <algorithm>
#include <array>
#include <string>

namespace lumiquill::server {
namespace {

// For shapes that do not filter: with both cue lists empty, CueMatcher accepts every sentence.
constexpr std::array<std::string_view, 0> kNone{};

// A cue of several words matches only as an unbroken run: "need to" is found in "we need to call"
// but not in "we need him to call". The array size has to follow the number of entries: too small
// does not compile, too large pads the table with empty cues.
constexpr std::array<std::string_view, 24> kTaskCues{
    "should",       "need to",     "needs to",    "have to",     "has to",       "must",
    "todo",         "to do",       "to-do",       "remember to", "don't forget", "make sure",
    "deadline",     "due",         "by tomorrow", "asap",        "by monday",    "by tuesday",
    "by wednesday", "by thursday", "by friday",   "by the end",  "follow up",    "action item",
};

// Verbs that, opening a sentence, make it an instruction ("Send the report ...").
constexpr std::array<std::string_view, 40> kImperatives{
    "add",    "ask",     "avoid",  "book",     "buy",    "call",   "cancel", "check",    "clean", "contact",
    "create", "email",   "finish", "fix",      "follow", "invite", "let's",  "order",    "pay",   "plan",
    "please", "prepare", "read",   "remember", "remind", "reply",  "review", "schedule", "send",  "set",
    "share",  "start",   "stop",   "submit",   "talk",   "try",    "update", "upload",   "write", "draft",
};

// "outage", "danger" and "overdue" also stand in kAlertCues. The repeats do not interfere, because
// a CueMatcher is built from one shape only.
constexpr std::array<std::string_view, 30> kIssueCues{
    "problem",     "risk",         "bug",        "fail",     "failure",  "issue",
    "blocker",     "blocked",      "concern",    "error",    "crash",    "broken",
    "outage",      "regression",   "delay",      "incident", "defect",   "vulnerability",
    "leak",        "bottleneck",   "complaint",  "flaw",     "threat",   "danger",
    "not working", "doesn't work", "went wrong", "struggle", "downside", "overdue",
};

constexpr std::array<std::string_view, 22> kMeetingCues{
    "meeting",       "agenda",    "minutes",   "discussed",  "agreed",       "decided",
    "decision",      "attendees", "standup",   "stand-up",   "sync",         "retro",
    "retrospective", "workshop",  "call with", "interview",  "presentation", "action item",
    "next steps",    "follow up", "met with",  "one-on-one",
};

// One hit is enough to accept a sentence, so a broad word such as "new" or "today" lets in every
// sentence that contains it. Weigh this before adding common words.
constexpr std::array<std::string_view, 22> kNewsCues{
    "announced", "launched", "released",    "report",  "reported", "according to", "study",     "survey",
    "published", "acquire",  "acquisition", "funding", "raised",   "today",        "yesterday", "this week",
    "new",       "breaking", "headline",    "market",  "election", "ceo",
};

constexpr std::array<std::string_view, 15> kExampleCues{
    "for example", "for instance", "e.g",    "such as", "example",  "instance",  "case study",  "illustrate",
    "imagine",     "consider",     "sample", "demo",    "scenario", "like when", "in practice",
};

constexpr std::array<std::string_view, 22> kActivityCues{
    "did",     "done",   "completed", "finished", "worked on",    "started",  "shipped",   "merged",
    "visited", "wrote",  "built",     "went",     "spent",        "attended", "practised", "practiced",
    "ran",     "walked", "progress",  "today i",  "this morning", "learned",
};

constexpr std::array<std::string_view, 26> kPerformanceCues{
    "performance", "metric",       "kpi",       "growth", "increase", "decrease", "improved",
    "improvement", "revenue",      "percent",   "rate",   "speed",    "faster",   "slower",
    "latency",     "throughput",   "benchmark", "score",  "result",   "target",   "efficiency",
    "conversion",  "productivity", "output",    "roi",    "quarter",
};

constexpr std::array<std::string_view, 18> kAnnouncementCues{
    "announce", "announcement", "introducing",   "pleased to",    "excited to",  "proud to",
    "launch",   "release",      "now available", "welcome",       "effective",   "starting",
    "will be",  "policy",       "change",        "going forward", "please note", "update",
};

// "do not" needs both words side by side; neither of them marks a sentence as an alert alone.
constexpr std::array<std::string_view, 22> kAlertCues{
    "urgent",    "warning",         "alert",     "immediately", "critical", "asap",
    "attention", "important",       "expire",    "expires",     "security", "breach",
    "outage",    "action required", "emergency", "danger",      "caution",  "do not",
    "never",     "suspicious",      "deadline",  "overdue",
};

// Each row gives code, title, noun, style, cues and leading cues, in the order of the SummaryShape
// members. "AUTO" has to stay first, since shapeFor falls back to the front row. Only "TASKS" has
// leading cues.
constexpr std::array<SummaryShape, 11> kShapes{{
    {"AUTO", "Overview of your highlights", "topics", BulletStyle::GroupedByCategory, kNone, kNone},
    {"TASKS", "Tasks in your highlights", "tasks", BulletStyle::Checklist, kTaskCues, kImperatives},
    {"NEWS", "News in your highlights", "news", BulletStyle::Plain, kNewsCues, kNone},
    {"EXAMPLES", "Examples in your highlights", "examples", BulletStyle::Plain, kExampleCues, kNone},
    {"MEETINGS", "Meetings in your highlights", "meeting notes", BulletStyle::Plain, kMeetingCues, kNone},
    {"ACTIVITY", "Activity in your highlights", "activities", BulletStyle::Plain, kActivityCues, kNone},
    {"PERFORMANCE", "Performance in your highlights", "performance notes", BulletStyle::Plain,
     kPerformanceCues, kNone},
    {"ISSUES", "Issues in your highlights", "issues", BulletStyle::Plain, kIssueCues, kNone},
    {"ANNOUNCEMENTS", "Announcements in your highlights", "announcements", BulletStyle::Plain,
     kAnnouncementCues, kNone},
    {"ALERTS", "Alerts in your highlights", "alerts", BulletStyle::Plain, kAlertCues, kNone},
    {"INSIGHTS", "Insights in your highlights", "insights", BulletStyle::Plain, kNone, kNone},
}};

} // namespace

// The comparison is exact and case-sensitive, so "tasks" does not find the "TASKS" row and gets
// the fallback.
const SummaryShape& shapeFor(std::string_view summarizationType) {
    for (const auto& shape : kShapes) {
        if (shape.code == summarizationType) {
            return shape;
        }
    }
    return kShapes.front();
}

// The cues have to be stemmed like the sentences, or the two sides would not compare equal. Each
// phrase becomes a list of stems, so "need to" is kept as two entries that must follow each other.
// The shape is not needed after construction, as the matcher holds its own strings.
CueMatcher::CueMatcher(const SummaryShape& shape) {
    for (auto cue : shape.cues) {
        phrases_.push_back(stemWords(cue));
    }
    // Each leading cue must contain at least one word, because front() on an empty list is
    // undefined.
    for (auto cue : shape.leadingCues) {
        // "let's" reads as "let" + "s"; its first word is what opens the sentence.
        leading_.push_back(stemWords(cue).front());
    }
}

bool CueMatcher::matches(const std::vector<std::string>& stems) const {
    // Without this, a shape with no cues would fall through both checks and reject everything.
    if (!hasCues()) {
        return true;
    }
    // A sentence without words has no first stem, so the empty check must come before front().
    if (!stems.empty() && std::find(leading_.begin(), leading_.end(), stems.front()) != leading_.end()) {
        return true;
    }
    for (const auto& phrase : phrases_) {
        // std::search finds an empty phrase at the very beginning, so without this check such a
        // phrase would match any sentence that has words.
        if (!phrase.empty() &&
            std::search(stems.begin(), stems.end(), phrase.begin(), phrase.end()) != stems.end()) {
            return true;
        }
    }
    return false;
}

} // namespace lumiquill::server
