/*
 * Reads a metadata line by looking for known words instead of parsing a grammar for each language.
 * The line is lower-cased once and cut in two: the head gives the kind and the location or page,
 * and what follows the words for "added on" goes to readKindleDate. That function needs a time of
 * day, takes it out of the text, and reads the rest as a Chinese date or as one whose month is a
 * word. A part that cannot be read stays empty without spoiling the others.
 */
#include "imports/kindle_metadata.h"

#include "imports/plain_text.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace lumiquill::server {
namespace {

using Words = std::vector<std::string_view>;

// Lower-case words of each language, ASCII letters only folded (what the readers write in lower case
// is compared as written).
const Words kBookmarkWords = {"bookmark", "lesezeichen", "signet", "marcador", "segnalibro", "书签"};
// Searched for as plain substrings, so "clip" is also found in "clipping".
const Words kHighlightWords = {"highlight",      "markierung", "surlignement", "subrayado", "destaque",
                               "evidenziazione", "标注",       "clip",         "article"};
const Words kNoteWords = {"note", "notiz", "nota", "笔记"};
const Words kLocationWords = {"location", "loc.",    "position",  "emplacement",
                              "posición", "posição", "posizione", "位置"};
const Words kPageWords = {"page", "seite", "página", "pagina", "第"};
const Words kAddedWords = {"added on",    "hinzugefügt am", "ajouté le",   "añadido el",
                           "adicionado:", "adicionado em",  "aggiunto il", "添加于"};

// Names that languages share stand once: "april" serves English and German, "agosto" Spanish,
// Portuguese and Italian.
constexpr std::pair<std::string_view, unsigned> kMonths[] = {
    {"january", 1},    {"february", 2},   {"march", 3},      {"april", 4},     {"may", 5},
    {"june", 6},       {"july", 7},       {"august", 8},     {"september", 9}, {"october", 10},
    {"november", 11},  {"december", 12},  {"jan", 1},        {"feb", 2},       {"mar", 3},
    {"apr", 4},        {"jun", 6},        {"jul", 7},        {"aug", 8},       {"sep", 9},
    {"sept", 9},       {"oct", 10},       {"nov", 11},       {"dec", 12},      {"januar", 1},
    {"jänner", 1},     {"februar", 2},    {"märz", 3},       {"mai", 5},       {"juni", 6},
    {"juli", 7},       {"oktober", 10},   {"dezember", 12},  {"janvier", 1},   {"février", 2},
    {"mars", 3},       {"avril", 4},      {"juin", 6},       {"juillet", 7},   {"août", 8},
    {"septembre", 9},  {"octobre", 10},   {"novembre", 11},  {"décembre", 12}, {"enero", 1},
    {"febrero", 2},    {"marzo", 3},      {"abril", 4},      {"mayo", 5},      {"junio", 6},
    {"julio", 7},      {"agosto", 8},     {"septiembre", 9}, {"setiembre", 9}, {"octubre", 10},
    {"noviembre", 11}, {"diciembre", 12}, {"janeiro", 1},    {"fevereiro", 2}, {"março", 3},
    {"maio", 5},       {"junho", 6},      {"julho", 7},      {"setembro", 9},  {"outubro", 10},
    {"novembro", 11},  {"dezembro", 12},  {"gennaio", 1},    {"febbraio", 2},  {"aprile", 4},
    {"maggio", 5},     {"giugno", 6},     {"luglio", 7},     {"settembre", 9}, {"ottobre", 10},
    {"dicembre", 12},
};

// Where the first of the words occurs, and how long it is.
std::optional<std::pair<std::size_t, std::size_t>> findAny(std::string_view text, const Words& words) {
    // The earliest place in the text wins, whatever the order of the list, because spanIn and
    // readKindleMetadata read on from there.
    std::optional<std::pair<std::size_t, std::size_t>> first;
    for (const std::string_view word : words) {
        const std::size_t at = text.find(word);
        if (at != std::string_view::npos && (!first || at < first->first)) {
            first = std::pair(at, word.size());
        }
    }
    return first;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Does not check for overflow: callers pass at most 12 digits for spans and 6 for dates. An empty
// text gives 0.
std::int64_t digitsValue(std::string_view digits) {
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// "145-145", "#1892-1893", "242-43" (the end written with the digits that changed only).
std::optional<TextSpan> spanAfter(std::string_view text) {
    std::size_t at = 0;
    // Up to four bytes, such as " #", may stand between the word and its number; a number further
    // off is not taken.
    while (at < text.size() && at < 4 && !isDigit(text[at])) {
        ++at;
    }
    const auto digitsFrom = [&](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && isDigit(text[end])) {
            ++end;
        }
        return text.substr(from, end - from);
    };
    const std::string_view first = digitsFrom(at);
    if (first.empty() || first.size() > 12) {
        return std::nullopt;
    }
    const std::size_t dash = at + first.size();
    // Without a dash the span is a single place. A dash with no digits after it gives an empty
    // end, which also leaves the span at its start.
    const std::string_view last = dash < text.size() && text[dash] == '-' ? digitsFrom(dash + 1) : first;
    TextSpan span{digitsValue(first), digitsValue(first)};
    if (!last.empty() && last.size() <= 12) {
        // A shorter end keeps the start's leading digits.
        const std::string end =
            std::string(first.substr(0, first.size() - std::min(first.size(), last.size()))) +
            std::string(last);
        // "242-43" keeps the "2" and becomes 243; "98-102" keeps nothing and becomes 102. An end
        // before the start is raised to it: "145-12" works out as 112 and so stays at 145.
        span.last = std::max(span.first, digitsValue(end));
    }
    return span;
}

std::optional<TextSpan> spanIn(std::string_view head, const Words& words) {
    const auto found = findAny(head, words);
    return found ? spanAfter(head.substr(found->first + found->second)) : std::nullopt;
}

// The order of the kinds decides, not the place in the text: a head with both "highlight" and
// "note" is a Highlight.
std::optional<RecordKind> kindIn(std::string_view head) {
    const std::pair<const Words*, RecordKind> kinds[] = {
        {&kBookmarkWords, RecordKind::Bookmark},
        {&kHighlightWords, RecordKind::Highlight},
        {&kNoteWords, RecordKind::Note},
    };
    for (const auto& [words, kind] : kinds) {
        if (findAny(head, *words)) {
            return kind;
        }
    }
    return std::nullopt;
}

// Compares whole words, since a search for parts would find "mar" in the weekday "martes".
std::optional<unsigned> monthNamed(std::string_view word) {
    for (const auto& [name, month] : kMonths) {
        if (word == name) {
            return month;
        }
    }
    return std::nullopt;
}

// Bytes from 0x80 up count as letters, so "märz" stays one word. The cast is needed because
// std::isalpha is undefined for negative values other than EOF.
bool isWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalpha(byte) != 0 || byte >= 0x80;
}

// The month named in the text and its numbers in order, day and year among them.
std::optional<std::pair<unsigned, std::vector<int>>> monthAndNumbers(std::string_view text) {
    std::optional<unsigned> month;
    std::vector<int> numbers;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        if (isDigit(text[i])) {
            // Six digits at a time keep the value within int; a longer run is split into several
            // numbers.
            while (end < text.size() && isDigit(text[end]) && end - i < 6) {
                ++end;
            }
            numbers.push_back(static_cast<int>(digitsValue(text.substr(i, end - i))));
        } else if (isWordByte(text[i])) {
            while (end < text.size() && isWordByte(text[end])) {
                ++end;
            }
            // The first month name stays. In "monday, july 31, 2017" the weekday gives nothing,
            // "july" gives 7, and the numbers are 31 and 2017.
            month = month ? month : monthNamed(text.substr(i, end - i));
        } else {
            ++end;
        }
        i = end;
    }
    // wordMonthDate reads numbers[0] and numbers[1] without a check of its own and relies on this
    // one.
    if (!month || numbers.size() < 2) {
        return std::nullopt;
    }
    return std::pair(*month, std::move(numbers));
}

// Day and year of a date whose month is a word: the day comes first in every form the readers write,
// unless a four-digit year does; two-digit years are of this century.
std::optional<LocalDateTime> wordMonthDate(std::string_view text) {
    const auto found = monthAndNumbers(text);
    if (!found) {
        return std::nullopt;
    }
    const auto& [month, numbers] = *found;
    // Told by value: 2017 is a year, 31 a day. Numbers after the second are ignored.
    const bool yearFirst = numbers[0] >= 100;
    LocalDateTime date;
    date.month = month;
    date.day = static_cast<unsigned>(yearFirst ? numbers[1] : numbers[0]);
    date.year = yearFirst ? numbers[0] : numbers[1];
    // "3 december 12" falls in 2012.
    date.year += date.year < 100 ? 2000 : 0;
    return date;
}

// The month is in digits here, so monthAndNumbers would find no name. The pattern caps the digits,
// which keeps std::stoi in range; the time stays zero until readKindleDate fills it in.
std::optional<LocalDateTime> chineseDate(const std::string& text) {
    static const std::regex pattern(R"((\d{4})年(\d{1,2})月(\d{1,2})日)");
    std::smatch m;
    if (!std::regex_search(text, m, pattern)) {
        return std::nullopt;
    }
    return LocalDateTime{std::stoi(m[1]),
                         static_cast<unsigned>(std::stoi(m[2])),
                         static_cast<unsigned>(std::stoi(m[3])),
                         0,
                         0,
                         0};
}

} // namespace

std::optional<LocalDateTime> readKindleDate(std::string_view raw) {
    static const std::regex timePattern(R"((\d{1,2}):(\d{2})(?::(\d{2}))?)");
    // The guards on both sides keep a "pm" inside a longer word from counting.
    static const std::regex afternoon(R"((^|[^a-z])p\.?m\.?($|[^a-z])|下午|晚上)");
    static const std::regex morning(R"((^|[^a-z])a\.?m\.?($|[^a-z])|上午|凌晨|早上)");
    // The matches in `time` point into this string, so it has to outlive them.
    const std::string text = lowerAscii(raw);
    std::smatch time;
    if (!std::regex_search(text, time, timePattern)) {
        return std::nullopt;
    }
    // With the time cut out, its digits cannot pass for a day or year: "31 july 11:11:20" would
    // otherwise give the year 2011, but is refused for having one number only. The space keeps the
    // words on either side apart.
    const std::string dateText = time.prefix().str() + " " + time.suffix().str();
    auto date = chineseDate(text);
    if (!date) {
        date = wordMonthDate(dateText);
    }
    if (!date) {
        return std::nullopt;
    }
    date->hour = std::stoi(time[1]);
    date->minute = std::stoi(time[2]);
    date->second = time[3].matched ? std::stoi(time[3]) : 0;
    const bool pm = std::regex_search(dateText, afternoon);
    // On the 12-hour clock 12 counts as 0: 12 AM gives 0, 12 PM gives 0 + 12 = 12, and 11 PM gives
    // 23. An hour above 12 with a PM mark is left as it is.
    if ((pm || std::regex_search(dateText, morning)) && date->hour == 12) {
        date->hour = 0;
    }
    date->hour += pm && date->hour < 12 ? 12 : 0;
    return date;
}

KindleMetadata readKindleMetadata(std::string_view line) {
    // Folding keeps every byte in its place, so offsets found here also hold in `line`.
    const std::string text = lowerAscii(line);
    const auto added = findAny(text, kAddedWords);
    const std::size_t lastBar = text.rfind('|');
    // With no known words for "added on", the head ends at the last bar, or takes in the whole
    // line if there is none.
    const std::size_t headEnd = added ? added->first : lastBar == std::string::npos ? text.size() : lastBar;
    const std::string_view head = std::string_view(text).substr(0, headEnd);
    KindleMetadata metadata;
    // Only the part before the first bar names the kind; with no bar, find gives npos and substr
    // takes the whole head.
    metadata.kind = kindIn(head.substr(0, head.find('|')));
    metadata.span = spanIn(head, kLocationWords);
    // "page 3 | location 145-145" gives 145-145; the page counts only when no location can be
    // read.
    if (!metadata.span) {
        metadata.span = spanIn(head, kPageWords);
    }
    if (added) {
        metadata.added = readKindleDate(std::string_view(line).substr(added->first + added->second));
    }
    return metadata;
}

} // namespace lumiquill::server
