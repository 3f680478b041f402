#pragma once
// The Daily Review's records: each highlight's review state, each day's chosen highlights and the
// answers given to them. Every call is scoped by the user id; a day is the user's calendar day
// ("yyyy-MM-dd") in the zone the client names.

#include "store/records.h"
#include "store/review_records.h"
#include "util/clock.h"

#include <string>
#include <utility>
#include <vector>

namespace lumiquill::server {

class ReviewStore {
public:
    virtual ~ReviewStore() = default;

    // The user's highlights created before `createdBefore` that were never discarded, with their
    // review state, ordered by id.
    virtual std::vector<ReviewCandidate> reviewCandidates(const std::string& userId,
                                                          UtcMillis createdBefore) = 0;
    // The day's stored choice in its order; empty when none was stored yet.
    virtual std::vector<std::string> reviewChoice(const std::string& userId, const std::string& day) = 0;
    // Stores `ids` as the day's choice unless one is stored already (two instances racing store one),
    // marks the stored one as shown on the day, and answers it.
    virtual std::vector<std::string> storeReviewChoice(const std::string& userId, const std::string& day,
                                                       const std::vector<std::string>& ids) = 0;
    // The ids of the day's choice answered so far, in the order of their first answer.
    virtual std::vector<std::string> reviewDone(const std::string& userId, const std::string& day) = 0;
    // Applies the action to the highlight (its due day, discard or favourite flag) and counts it as
    // answered in the day's review when the day's choice holds it. False when the user has no
    // highlight with that id.
    virtual bool answerReview(const std::string& userId, const std::string& id, const std::string& day,
                              ReviewAction action) = 0;
    // The users whose day's review is mailed (reviewEmail on, address confirmed), with their settings.
    virtual std::vector<NotificationSchedule> reviewMailSchedules() = 0;
    // Queues the review e-mail of the user's day with a job due at `now`, unless one was queued for
    // that day already (by any instance). True when this call queued it.
    virtual bool enqueueReviewMail(const std::string& userId, const std::string& day, UtcMillis now) = 0;
    // Every highlight's review state that was ever set, by highlight id.
    virtual std::vector<std::pair<std::string, ReviewState>> reviewStates(const std::string& userId) = 0;
};

} // namespace lumiquill::server
