/*
 * Reads UTF-8 text for search and turns it into folded words, two-character CJK pairs or cleaned
 * text. The public functions share no state; each walks its input with decodeAt and moves on by
 * the byte count it returns, which is at least one, so even broken input reaches its end. Words
 * come out of classifying each code point, folding it and encoding it again, while byte and UTF-16
 * positions are counted side by side. Pairs are built once from raw text and once from a folded
 * word, and the two must cut runs the same way for a query to match.
 */
#include "store/search_text.h"

namespace lumiquill::server {
namespace {

// A correctly encoded U+FFFD decodes to this same code with three bytes, so it too separates words
// and counts one UTF-16 unit.
constexpr char32_t kInvalid = 0xFFFD;

struct Decoded {
    char32_t code = kInvalid;
    std::size_t bytes = 1;
};

// One code point at `pos`; an invalid or overlong sequence reads as one invalid byte.
Decoded decodeAt(std::string_view text, std::size_t pos) {
    // `pos` must lie inside the text; every loop here checks that before calling.
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code that needs this length. C0 80 would decode to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end gives up only its lead byte. The bytes after it fit no lead
    // pattern, so each is read as invalid in turn.
    if (pos + length > text.size()) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {};
    }
    return {code, length};
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Hangul is not in these ranges, so Korean text is split into words like any alphabet.
bool isCjk(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9D) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

bool isCombiningMark(char32_t c) {
    return c >= 0x0300 && c <= 0x036F;
}

// Punctuation, symbols, spaces and controls: what ends a word, as the databases' word splitters read it.
bool isSeparator(char32_t c) {
    // Every ASCII character but letters and digits splits, so "don't" gives "don" and "t".
    if (c < 0x80) {
        return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    return c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
           (c >= 0x2E00 && c <= 0x2E7F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFFF0 && c <= 0xFFFF) ||
           (c >= 0x1F000 && c <= 0x1FAFF);
}

// The letters U+00C0 to U+017F without their accents, lower case; '.' where a letter has no plainer form.
constexpr std::string_view kLatinBase = "aaaaaa.ceeeeiiii.nooooo.ouuuuy.."
                                        "aaaaaa.ceeeeiiii.nooooo.ouuuuy.y"
                                        "aaaaaaccccccccdd"
                                        "ddeeeeeeeeeegggg"
                                        "gggghhhhiiiiiiii"
                                        "ii..jjkk.lllllll"
                                        "lllnnnnnn...oooo"
                                        "oo..rrrrrrssssss"
                                        "ssttttttuuuuuuuu"
                                        "uuuuwwyyyzzzzzzs";

char32_t fold(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 32;
    }
    if (c >= 0xC0 && c <= 0x17F) {
        // The table must hold one entry for each of the 192 codes: é is 0xE9 - 0xC0 = 41, which
        // reads 'e'.
        const char base = kLatinBase[c - 0xC0];
        if (base != '.') {
            return static_cast<char32_t>(base);
        }
        // Æ (0xC6) has no base letter and moves by 32 to æ (0xE6); ß (0xDF) is past the range and
        // stays.
        return (c >= 0xC0 && c <= 0xDE) ? c + 32 : c;
    }
    if ((c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) {
        return c + 32;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 80;
    }
    return c;
}

std::size_t utf16Units(char32_t c) {
    return c >= 0x10000 ? 2 : 1;
}

} // namespace

// `open` tells whether the last word may still grow. "AI学習" gives "ai" at bytes 0 to 2 and a CJK
// word at bytes 2 to 8, which starts at UTF-16 unit 2 and is 2 units long.
std::vector<SearchWord> searchWordsOf(std::string_view text) {
    std::vector<SearchWord> words;
    std::size_t utf16 = 0;
    bool open = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decodeAt(text, pos);
        const bool invalid = d.code == kInvalid;
        const bool cjk = !invalid && isCjk(d.code);
        if (invalid || isSeparator(d.code)) {
            open = false;
        } else if (isCombiningMark(d.code)) {
            // The mark widens the word's range but not its folded form: e followed by U+0301 folds
            // to "e" over 3 bytes and 2 units, and so matches é. With no word open it is passed
            // over.
            if (open) {
                words.back().byteEnd = pos + d.bytes;
                words.back().utf16Length += 1;
            }
        } else {
            // back() is read only when a word is open, which means the vector is not empty.
            if (!open || words.back().cjk != cjk) {
                words.push_back({pos, pos, utf16, 0, {}, cjk});
                open = true;
            }
            SearchWord& word = words.back();
            appendUtf8(word.folded, fold(d.code));
            word.byteEnd = pos + d.bytes;
            word.utf16Length += utf16Units(d.code);
        }
        // Separators and invalid bytes count as well, or later words would stand too far left.
        utf16 += invalid ? 1 : utf16Units(d.code);
        pos += d.bytes;
    }
    return words;
}

std::string validSearchText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decodeAt(text, pos);
        if (d.code == kInvalid || d.code < 0x20 || d.code == 0x7F) {
            out += ' ';
        } else {
            out.append(text.substr(pos, d.bytes));
        }
        pos += d.bytes;
    }
    return out;
}

std::string cjkPairsText(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    std::string previous; // the last CJK character of the run being read, if any
    bool inRun = false;
    bool pairWritten = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decodeAt(text, pos);
        const std::string_view bytes = text.substr(pos, d.bytes);
        if (d.code != kInvalid && isCjk(d.code)) {
            if (!inRun) {
                // Nothing of the run is written yet: its first character waits in `previous` until
                // a second one makes a pair or the run ends.
                out += ' ';
                inRun = true;
                pairWritten = false;
            } else {
                if (pairWritten) {
                    out += ' ';
                }
                out += previous;
                out.append(bytes);
                pairWritten = true;
            }
            previous.assign(bytes);
        } else {
            if (inRun) {
                if (!pairWritten) {
                    out += previous; // a lone character stays a word of its own
                }
                out += ' ';
                inRun = false;
            }
            out.append(bytes);
        }
        pos += d.bytes;
    }
    // A run that reaches the end of the text never meets the branch above, so a lone last
    // character is written here.
    if (inRun && !pairWritten) {
        out += previous;
    }
    return out;
}

// Expects the folded form of a CJK word and does not check it. fold leaves such characters
// unchanged, so the pairs equal those of cjkPairsText. A lone character is returned by itself, and
// an empty string gives no entries.
std::vector<std::string> cjkPairs(const std::string& folded) {
    std::vector<std::string> characters;
    for (std::size_t pos = 0; pos < folded.size();) {
        const Decoded d = decodeAt(folded, pos);
        characters.emplace_back(folded.substr(pos, d.bytes));
        pos += d.bytes;
    }
    if (characters.size() < 2) {
        return characters;
    }
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i + 1 < characters.size(); ++i) {
        pairs.push_back(characters[i] + characters[i + 1]);
    }
    return pairs;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decodeAt(text, pos);
        units += d.code == kInvalid ? 1 : utf16Units(d.code);
        pos += d.bytes;
    }
    return units;
}

} // namespace lumiquill::server
