#pragma once
// The choice of a day's review: a pure function of the candidates, the review's size, the day and a
// seed, so every instance that makes it for the same user and day makes the same one.
//
// Each source (all highlights without one count as one source) gets places up to its share of the
// candidates, rounded up (so at least one for a source that is drawn); sources are drawn by that
// weight, and within a source never-reviewed highlights come first, then those most overdue, then
// those due latest. One shown in the last few days comes only when nothing else is left; when the
// sources' shares leave places empty, the rest of the candidates fill them.

#include "store/review_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumiquill::server {

inline constexpr int kMinReviewSize = 1;
inline constexpr int kMaxReviewSize = 15;
inline constexpr int kDefaultReviewSize = 5;
// A highlight shown this many days ago or fewer waits unless nothing else is left.
inline constexpr int kReviewRestDays = 3;

// The ids of up to `size` candidates in the review's order. `today` is "yyyy-MM-dd".
std::vector<std::string> chooseReview(const std::vector<ReviewCandidate>& candidates, int size,
                                      std::uint64_t seed, const std::string& today);

// The seed of a user's review on a day: the same on every instance and in every build.
std::uint64_t reviewSeed(const std::string& userId, const std::string& day);

} // namespace lumiquill::server
