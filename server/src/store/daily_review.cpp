/*
 * Turns an instant and a zone into the user's calendar day, then reads or makes that day's review
 * through the store. The ReviewDay from reviewDayAt() gives dailyReview() the date that keys the
 * stored choice and seeds the selection, and the start instant passed to the candidate query.
 */
#include "store/daily_review.h"

#include "store/review_choice.h"
#include "util/date_time.h"

#include <algorithm>
#include <cstdio>

namespace lumiquill::server {

std::optional<ReviewDay> reviewDayAt(UtcMillis now, const std::string& zone) {
    const auto date = calendarDayInZone(now, zone);
    const auto range = date ? dayRangeInZone(*date, zone) : std::nullopt;
    if (!range) {
        return std::nullopt;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date->year()),
                  static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()));
    return ReviewDay{text, range->begin};
}

DailyReview dailyReview(Store& store, const std::string& userId, const ReviewDay& day, int size) {
    std::vector<std::string> ids = store.reviewChoice(userId, day.date);
    // An empty stored choice looks the same as none, so a day that yielded no ids is chosen again
    // on the next request.
    if (ids.empty()) {
        const auto chosen = chooseReview(store.reviewCandidates(userId, day.start), size,
                                         reviewSeed(userId, day.date), day.date);
        // The review follows the ids the store returns, not `chosen`.
        ids = store.storeReviewChoice(userId, day.date, chosen);
    }
    DailyReview review{day.date, {}, store.reviewDone(userId, day.date)};
    for (const std::string& id : ids) {
        if (auto highlight = store.findHighlight(userId, id)) {
            review.highlights.push_back(std::move(*highlight));
        }
    }
    return review;
}

int reviewSizeOf(Store& store, const std::string& userId) {
    const auto settings = store.notificationSettings(userId);
    // A size from the settings is clamped too, not just the default.
    return std::clamp(settings ? settings->reviewSize.value_or(kDefaultReviewSize) : kDefaultReviewSize,
                      kMinReviewSize, kMaxReviewSize);
}

} // namespace lumiquill::server
