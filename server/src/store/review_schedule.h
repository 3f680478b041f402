#pragma once
// When a reviewed highlight is due again. Each answer has its interval (about one, two and four
// weeks); giving the same answer again in a row stretches it, so a passage the reader keeps putting
// off comes back less and less often.

#include "store/review_records.h"

#include <optional>
#include <string>

namespace lumiquill::server {

inline constexpr int kMaxReviewIntervalDays = 3650;

// The state after `action` on day `today` ("yyyy-MM-dd"). Favourite and unfavourite leave it as it is.
ReviewState nextReviewState(const ReviewState& previous, ReviewAction action, const std::string& today);

// The interval of the answer given `repeats` times in a row (1 for the first time), in days.
int reviewIntervalDays(ReviewAnswer answer, int repeats);

// The day `days` after `day` ("yyyy-MM-dd"); nullopt when `day` is no calendar date.
std::optional<std::string> addDays(const std::string& day, int days);
// Days from `from` to `to` (negative when `to` comes first); nullopt when either is no calendar date.
std::optional<int> daysBetween(const std::string& from, const std::string& to);

const char* reviewAnswerName(ReviewAnswer answer);
std::optional<ReviewAnswer> reviewAnswerNamed(const std::string& name);
std::optional<ReviewAction> reviewActionNamed(const std::string& name);

} // namespace lumiquill::server
