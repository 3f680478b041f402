#pragma once
// Values of the Daily Review that cross the Store interface and the choice of a day's review.

#include "util/clock.h"

#include <optional>
#include <string>

namespace lumiquill::server {

// The answers that set a due day, from the nearest to the farthest.
enum class ReviewAnswer { Soon, Later, Eventually };

enum class ReviewAction { Soon, Later, Eventually, Discard, Favourite, Unfavourite };

struct ReviewState {
    std::optional<ReviewAnswer> lastAnswer;
    int repeats = 0;                         // how many times in a row lastAnswer was given
    std::optional<std::string> lastShownDay; // "yyyy-MM-dd"
    std::optional<std::string> dueDay;       // "yyyy-MM-dd"; none until answered
    bool discarded = false;
    bool operator==(const ReviewState&) const = default;
};

// A highlight a day's review may hold.
struct ReviewCandidate {
    std::string id;
    std::optional<std::string> source;
    UtcMillis createdAt = 0;
    ReviewState state;
};

} // namespace lumiquill::server
