/*
 * Walks the text once, a word per call of next(), with pos_ carrying the place between calls;
 * digits, spaces and ASCII punctuation separate words, so "don't" reads as "don" and then "t".
 */
#include "text/word_reader.h"

namespace lumiquill::server {
namespace {

bool isWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

char lowerAscii(unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

} // namespace

bool WordReader::next(std::string& word) {
    word.clear();
    while (pos_ < text_.size() && !isWordByte(static_cast<unsigned char>(text_[pos_]))) {
        ++pos_;
    }
    while (pos_ < text_.size() && isWordByte(static_cast<unsigned char>(text_[pos_]))) {
        word += lowerAscii(static_cast<unsigned char>(text_[pos_++]));
    }
    return !word.empty();
}

} // namespace lumiquill::server
