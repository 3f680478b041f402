/*
 * Builds the short texts around a summary: dates, period phrases, category labels and headings,
 * and excerpts. The functions share no state. periodPhrase words its dates through readableDate,
 * and categoryHeading puts the family name before the label from categoryLabel. A date that does
 * not parse is passed through as it stands instead of raising an error.
 */
#include "summarizer/summary_wording.h"

#include "categories/category_codes.h"

#include <array>
#include <cctype>
#include <charconv>

namespace lumiquill::server {
namespace {

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::optional<int> number(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be digits: "1x" parses as 1 but stops early and is rejected, and an
    // empty text is an error.
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::string titleCaseWords(std::string_view text, char separator, std::string_view joiner) {
    std::string out;
    bool wordStart = true;
    for (char c : text) {
        if (c == separator) {
            out += joiner;
            wordStart = true;
            continue;
        }
        // toupper and tolower are undefined for negative values, which a plain char can hold.
        const auto u = static_cast<unsigned char>(c);
        out += static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = false;
    }
    return out;
}

bool isContinuationByte(char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; the mask keeps just those top two bits.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string readableDate(std::string_view isoDate) {
    if (isoDate.size() != 10 || isoDate[4] != '-' || isoDate[7] != '-') {
        return std::string(isoDate);
    }
    const auto year = number(isoDate.substr(0, 4));
    const auto month = number(isoDate.substr(5, 2));
    const auto day = number(isoDate.substr(8, 2));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::string(isoDate);
    }
    // The day goes through its number, so "05" becomes "5"; the year is copied as text.
    return std::to_string(*day) + " " + std::string(kMonths[static_cast<std::size_t>(*month - 1)]) + " " +
           std::string(isoDate.substr(0, 4));
}

std::string periodPhrase(std::string_view startDate, std::string_view endDate) {
    // A missing end date reads as a single day.
    if (startDate == endDate || endDate.empty()) {
        return "on " + readableDate(startDate);
    }
    return "from " + readableDate(startDate) + " to " + readableDate(endDate);
}

std::string categoryLabel(std::string_view code) {
    std::string label = titleCaseWords(code, '_', " And ");
    // "AI" stays in capitals wherever it stands as a word.
    for (std::size_t at = label.find("Ai"); at != std::string::npos; at = label.find("Ai", at + 2)) {
        // In "Data And Ai" the match at 9 follows a blank and ends the label, so it becomes "AI";
        // the "Ai" in "Aid" is left alone. Testing for position 0 first avoids reading before the
        // label.
        const bool wordStart = at == 0 || label[at - 1] == ' ';
        const bool wordEnd = at + 2 == label.size() || label[at + 2] == ' ';
        if (wordStart && wordEnd) {
            label[at + 1] = 'I';
        }
    }
    return label;
}

std::optional<std::string> categoryHeading(std::string_view code) {
    const auto family = familyOf(code);
    if (!family) {
        return std::nullopt;
    }
    return titleCaseWords(familyName(*family), ' ', " ") + ": " + categoryLabel(code);
}

std::string excerpt(std::string_view content, std::size_t maxBytes) {
    std::string line;
    for (char c : content) {
        const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (blank) {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    // The limit applies to the text alone: a cut excerpt can be maxBytes + 3 bytes long with its
    // points.
    if (line.size() <= maxBytes) {
        return line;
    }
    // line[cut] is the first byte to go. If "é" fills bytes 4 and 5 and maxBytes is 5, byte 5 is a
    // continuation byte, so the cut moves back to 4 and drops the whole character.
    std::size_t cut = maxBytes;
    while (cut > 0 && isContinuationByte(line[cut])) {
        --cut;
    }
    line.resize(cut);
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line + "...";
}

} // namespace lumiquill::server
