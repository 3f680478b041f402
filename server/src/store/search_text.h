#pragma once
// How search reads text, the same for a query and for a stored passage: UTF-8 read code point by code
// point (invalid bytes and control characters separate words, so they never reach a database), words
// folded to lower case without accents, and Chinese and Japanese characters kept apart from other
// letters, since those languages write no spaces between words.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

// One word of a text: where it stands (in bytes of the UTF-8 text and in UTF-16 code units, as the
// desktop program counts) and its folded form. A run of Chinese or Japanese characters is one word
// whose `cjk` is set.
struct SearchWord {
    std::size_t byteBegin = 0;
    std::size_t byteEnd = 0;
    std::size_t utf16Begin = 0;
    std::size_t utf16Length = 0;
    std::string folded;
    bool cjk = false;
};

std::vector<SearchWord> searchWordsOf(std::string_view text);

// The text with every invalid UTF-8 sequence and control character replaced by a space.
std::string validSearchText(std::string_view text);

// Chinese and Japanese runs rewritten as their overlapping two-character pairs, each run standing
// apart from the letters around it ("AI学習する" becomes "AI 学習 習す する"); anything else is kept.
// A full-text index that splits words at spaces then finds any two or more characters of such a run
// as a phrase of pairs.
std::string cjkPairsText(std::string_view text);

// The folded words' CJK runs as their two-character pairs, one string per pair.
std::vector<std::string> cjkPairs(const std::string& folded);

// The UTF-16 length of a UTF-8 text (invalid bytes count one each).
std::size_t utf16Length(std::string_view text);

} // namespace lumiquill::server
