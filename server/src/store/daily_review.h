#pragma once
// A user's review of one calendar day as the API and the review e-mail give it: chosen on the first
// request of the day, stored, and from then on read back, so it stays the same all day on every
// instance that shares the store.

#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

struct DailyReview {
    std::string date;                        // "yyyy-MM-dd"
    std::vector<StoredHighlight> highlights; // in the review's order; deleted ones drop out
    std::vector<std::string> done;           // answered ids, in answer order
};

// The user's calendar day holding `now` in the IANA zone `zone`: its text and first instant.
struct ReviewDay {
    std::string date;
    UtcMillis start = 0;
};
std::optional<ReviewDay> reviewDayAt(UtcMillis now, const std::string& zone);

// The day's review, choosing and storing it first when none is stored yet. `size` is used only then.
DailyReview dailyReview(Store& store, const std::string& userId, const ReviewDay& day, int size);

// The review's size in the user's settings, or the default.
int reviewSizeOf(Store& store, const std::string& userId);

} // namespace lumiquill::server
