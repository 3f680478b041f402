#pragma once
// TextRank over sentences: two sentences are linked by the stems they share, normalised by their
// lengths, and PageRank on that graph scores how central each sentence is to the whole input.

#include <vector>

namespace lumiquill::server {

inline constexpr double kDamping = 0.85;
inline constexpr int kMaxIterations = 100;
inline constexpr double kConvergence = 1e-6;

// `terms[i]` are the sorted distinct term ids of sentence i. One score per sentence; a sentence that
// shares nothing keeps the base score 1 - kDamping.
std::vector<double> textRankScores(const std::vector<std::vector<int>>& terms);

} // namespace lumiquill::server
