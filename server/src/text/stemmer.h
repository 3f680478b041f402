#pragma once
// A light English stemmer: strips a plural, then up to three suffixes, so that the forms of one word
// meet ("habits"/"habit", "investing"/"investment"/"investor"). The result is a key, not always a word.

#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

// `word` is lower case. Bytes other than ASCII letters are kept as they are.
std::string stem(std::string_view word);

// Every word of the text (as WordReader reads them), stemmed, in order.
std::vector<std::string> stemWords(std::string_view text);

} // namespace lumiquill::server
