#pragma once
// Splits text into lower-case words. Only ASCII letters are lower-cased; every byte at or above 0x80
// counts as a letter, so UTF-8 words (and invalid bytes) stay whole instead of splitting a word.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumiquill::server {

class WordReader {
public:
    explicit WordReader(std::string_view text)
        : text_(text) {}

    // The next word into `word`; false at the end of the text.
    bool next(std::string& word);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Common English words that say nothing about a topic; `word` is lower case and unstemmed.
bool isStopWord(std::string_view word);

} // namespace lumiquill::server
