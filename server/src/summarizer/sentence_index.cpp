/*
 * Turns highlights into sentences that carry their stems and numeric term ids. indexSentences
 * splits one highlight after another and passes the sentences it keeps to indexOne. One TermIds
 * serves the whole run, so equal stems get equal ids across highlights, which is what makes
 * sentences comparable.
 */
#include "summarizer/sentence_index.h"

#include "summarizer/sentence_splitter.h"
#include "text/stemmer.h"
#include "text/word_reader.h"

#include <algorithm>
#include <unordered_map>

namespace lumiquill::server {
namespace {

class TermIds {
public:
    int idOf(const std::string& stemmed) {
        // The size is read before the insertion, so new stems get 0, 1, 2 and so on without gaps,
        // and a known stem keeps its id.
        return ids_.try_emplace(stemmed, static_cast<int>(ids_.size())).first->second;
    }

private:
    std::unordered_map<std::string, int> ids_;
};

IndexedSentence indexOne(std::size_t highlight, std::size_t ordinal, std::string text, TermIds& termIds) {
    IndexedSentence sentence{highlight, ordinal, std::move(text), {}, {}};
    // Reads the member, because the parameter was moved from just above.
    WordReader reader(sentence.text);
    std::string word;
    while (reader.next(word)) {
        sentence.stems.push_back(stem(word));
        // The stop-word test sees the unstemmed word. Stop words stay in stems, so cue phrases
        // that contain them can still match.
        if (!isStopWord(word)) {
            sentence.terms.push_back(termIds.idOf(sentence.stems.back()));
        }
    }
    std::sort(sentence.terms.begin(), sentence.terms.end());
    sentence.terms.erase(std::unique(sentence.terms.begin(), sentence.terms.end()), sentence.terms.end());
    return sentence;
}

} // namespace

std::vector<IndexedSentence> indexSentences(const std::vector<const SummaryHighlight*>& highlights) {
    std::vector<IndexedSentence> sentences;
    TermIds termIds;
    for (std::size_t h = 0; h < highlights.size() && sentences.size() < kMaxSentences; ++h) {
        auto texts = splitSentences(highlights[h]->content);
        // With 1990 sentences already kept, the next highlight may add min(20, 10) = 10. The loop
        // condition keeps the subtraction from wrapping below zero.
        const std::size_t room = std::min(kMaxSentencesPerHighlight, kMaxSentences - sentences.size());
        for (std::size_t s = 0; s < texts.size() && s < room; ++s) {
            sentences.push_back(indexOne(h, s, std::move(texts[s]), termIds));
        }
    }
    return sentences;
}

} // namespace lumiquill::server
