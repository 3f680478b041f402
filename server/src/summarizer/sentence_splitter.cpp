/*
 * Splits text into lines and the lines into sentences. splitSentences hands each line to a
 * Splitter, which grows current_ character by character and moves it to sentences_ when a sentence
 * or the line ends, so no sentence spans two lines. take moves the result out and therefore comes
 * last.
 */
#include "summarizer/sentence_splitter.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace lumiquill::server {
namespace {

// Lower-case, with their final point: a sentence ending in one of these goes on.
constexpr std::array<std::string_view, 14> kAbbreviations{
    "e.g.", "i.e.",  "etc.", "vs.",  "mr.",     "mrs.", "ms.",
    "dr.",  "prof.", "no.",  "fig.", "approx.", "cf.",  "st.",
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Compares the whole last word, lower-cased: "See Dr." gives "dr." and is found, while "(e.g." is
// not, because of its bracket. Looking for ' ' alone is enough, since addLine turns other blanks
// into it.
bool endsWithAbbreviation(const std::string& sentence) {
    const auto blank = sentence.find_last_of(' ');
    std::string last = sentence.substr(blank == std::string::npos ? 0 : blank + 1);
    std::transform(last.begin(), last.end(), last.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kAbbreviations.begin(), kAbbreviations.end(), last) != kAbbreviations.end();
}

// "- ", "* ", "• ", "1. ", "2) " at the start of a line.
std::string_view withoutListMarker(std::string_view line) {
    for (std::string_view marker : {"- ", "* ", "+ ", "\xE2\x80\xA2 "}) {
        if (line.starts_with(marker)) {
            return line.substr(marker.size());
        }
    }
    std::size_t digits = 0;
    while (digits < line.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(line[digits]))) {
        ++digits;
    }
    // At most three digits count as a marker: "12. Buy milk" becomes "Buy milk", but "2024. A
    // year" stays whole, as its fourth character is a digit. "1.5 kg" stays too, because no blank
    // follows the point. The size check comes first so that line[digits + 1] exists.
    if (digits > 0 && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') &&
        line[digits + 1] == ' ') {
        return line.substr(digits + 2);
    }
    return line;
}

bool hasLetterOrDigit(const std::string& s) {
    // Bytes from 0x80 up belong to non-ASCII UTF-8 characters; counting them keeps sentences in
    // other scripts, while "---" is dropped.
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c >= 0x80; });
}

class Splitter {
public:
    void addLine(std::string_view line) {
        // Trimming comes first so that an indented marker is still found at the start.
        line = withoutListMarker(trimmed(line));
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (isBlank(c)) {
                if (!current_.empty() && current_.back() != ' ') {
                    current_ += ' ';
                }
                continue;
            }
            current_ += c;
            // The point in "3.14" ends nothing, and "Wait... what" is cut only after the third
            // point, since a blank must follow.
            const bool endsHere =
                (c == '.' || c == '!' || c == '?') && (i + 1 == line.size() || isBlank(line[i + 1]));
            if (endsHere && !(c == '.' && endsWithAbbreviation(current_))) {
                finish();
            }
        }
        // The line end closes the sentence even after an abbreviation.
        finish();
    }

    std::vector<std::string> take() { return std::move(sentences_); }

private:
    static std::string_view trimmed(std::string_view s) {
        while (!s.empty() && isBlank(s.front())) {
            s.remove_prefix(1);
        }
        while (!s.empty() && isBlank(s.back())) {
            s.remove_suffix(1);
        }
        return s;
    }

    void finish() {
        while (!current_.empty() && current_.back() == ' ') {
            current_.pop_back();
        }
        if (hasLetterOrDigit(current_)) {
            sentences_.push_back(std::move(current_));
        }
        // A moved-from string has an unspecified value, so it is cleared before the next sentence.
        current_.clear();
    }

    std::string current_;
    std::vector<std::string> sentences_;
};

} // namespace

std::vector<std::string> splitSentences(std::string_view text) {
    Splitter splitter;
    std::size_t start = 0;
    // When start equals the size, the last line is empty and adds nothing. The same goes for the
    // empty line between '\r' and '\n'.
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isLineBreak(text[end])) {
            ++end;
        }
        splitter.addLine(text.substr(start, end - start));
        start = end + 1;
    }
    return splitter.take();
}

} // namespace lumiquill::server
