/*
 * Reduces lower-case English words to shared keys. stem() first cuts a plural, then asks
 * matchingRule() for a table entry up to three times, each round working on what the last one
 * left, and finally drops a closing "e". Rules marked as inflections pass through
 * repairInflectedStem() before the next round, so that later rules see a whole word again.
 * stemWords() feeds it from a WordReader, which supplies the lower case that the rules rely on.
 */
#include "text/stemmer.h"

#include "text/word_reader.h"

#include <array>

namespace lumiquill::server {
namespace {

struct SuffixRule {
    std::string_view suffix;
    std::string_view replacement;
    std::size_t minStem; // letters that must remain before the suffix
    bool inflection;     // -ing/-ed/-er: the stem may need its "e" back or a doubled consonant undone
};

// First match wins, so a longer suffix stands before its own tail. The minimum stems keep short words
// whole ("mental" is not "ment"+"al", "wellness" not "well"+"ness").
constexpr std::array<SuffixRule, 28> kRules{{
    {"ational", "ate", 3, false},  {"ization", "ize", 3, false},  {"isation", "ize", 3, false},
    {"fulness", "ful", 4, false},  {"iveness", "ive", 3, false},  {"ousness", "ous", 3, false},
    {"ability", "able", 3, false}, {"ibility", "ible", 3, false}, {"ivity", "ive", 3, false},
    {"ation", "ate", 3, false},    {"ment", "", 4, false},        {"ness", "", 5, false},
    {"ity", "", 4, false},         {"ied", "y", 3, false},        {"ing", "", 3, true},
    {"ed", "", 3, true},           {"er", "", 5, true},           {"ly", "", 4, false},
    {"ion", "", 4, false},         {"ize", "", 4, false},         {"ise", "", 4, false},
    {"ate", "", 3, false},         {"ive", "", 4, false},         {"able", "", 4, false},
    {"ible", "", 4, false},        {"ful", "", 5, false},         {"ous", "", 4, false},
    {"al", "", 5, false},
}};

constexpr int kMaxStrips = 3;

bool isVowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

bool hasVowel(std::string_view s) {
    for (char c : s) {
        if (isVowel(c)) {
            return true;
        }
    }
    return false;
}

bool isConsonant(char c) {
    return c >= 'a' && c <= 'z' && !isVowel(c);
}

void stripPlural(std::string& w) {
    // A view of w's own buffer, so each branch changes w as its last act; reading v after that
    // would use a stale length.
    const std::string_view v = w;
    if (v.ends_with("ss") || v.ends_with("us") || v.ends_with("is")) {
        return;
    }
    // "studies" becomes "study", but "ties" is too short for this branch and loses only its "s"
    // below.
    if (v.ends_with("ies") && v.size() > 4) {
        w.replace(w.size() - 3, 3, "y");
    } else if (v.ends_with("sses") || v.ends_with("xes") || v.ends_with("ches") || v.ends_with("shes") ||
               v.ends_with("zes")) {
        w.resize(w.size() - 2);
    } else if (v.ends_with('s') && v.size() > 3) {
        w.pop_back();
    }
}

const SuffixRule* matchingRule(std::string_view w) {
    for (const auto& rule : kRules) {
        if (!w.ends_with(rule.suffix)) {
            continue;
        }
        const auto stemPart = w.substr(0, w.size() - rule.suffix.size());
        // A rule that fails here does not end the search: "national" leaves only "n" before
        // "ational" but goes on to match "al". The vowel test keeps "string" whole, since "str"
        // has none.
        if (stemPart.size() >= rule.minStem && hasVowel(stemPart)) {
            return &rule;
        }
    }
    return nullptr;
}

// After -ing/-ed: "meditat" takes its "e" back so it meets "meditate"; "plann" loses one "n".
void repairInflectedStem(std::string& w) {
    // Giving the "e" back also lets the next round match: "meditate" then loses "ate" and ends as
    // "medit", just as "meditation" does.
    static constexpr std::array<std::string_view, 5> kTakesE{"at", "bl", "iz", "is", "iv"};
    for (auto ending : kTakesE) {
        if (std::string_view(w).ends_with(ending)) {
            w += 'e';
            return;
        }
    }
    const std::size_t n = w.size();
    // Double l, s and z usually belong to the word itself, as in "fall", "pass" and "buzz".
    if (n >= 2 && w[n - 1] == w[n - 2] && isConsonant(w[n - 1]) && w[n - 1] != 'l' && w[n - 1] != 's' &&
        w[n - 1] != 'z') {
        w.pop_back();
    }
}

} // namespace

std::string stem(std::string_view word) {
    std::string w(word);
    if (w.size() <= 3) {
        return w;
    }
    stripPlural(w);
    for (int strip = 0; strip < kMaxStrips; ++strip) {
        const SuffixRule* rule = matchingRule(w);
        if (rule == nullptr) {
            break;
        }
        w.resize(w.size() - rule->suffix.size());
        w += rule->replacement;
        if (rule->inflection) {
            repairInflectedStem(w);
        }
    }
    // Makes "hope" and "hoping" both end as "hop"; words of three letters keep their "e".
    if (w.size() > 3 && w.back() == 'e') {
        w.pop_back();
    }
    return w;
}

std::vector<std::string> stemWords(std::string_view text) {
    std::vector<std::string> stems;
    WordReader reader(text);
    std::string word;
    while (reader.next(word)) {
        stems.push_back(stem(word));
    }
    return stems;
}

} // namespace lumiquill::server
