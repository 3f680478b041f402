#pragma once
// What the API handlers work with. The owner (the server application) outlives every route.

#include "categories/categorizer.h"
#include "store/store.h"
#include "util/clock.h"

#include <functional>

namespace lumiquill::server {

struct DailyLimits {
    int maxHighlights = 100;
    int maxSummaries = 10;
};

struct ApiServices {
    Store& store;
    const Categorizer& categorizer;
    const Clock& clock;
    DailyLimits limits;
    // Called after a summary was requested, so the background worker starts on it at once.
    std::function<void()> summaryRequested;
    // Called after an account's records were deleted: removes the sign-in account and answers true
    // with the identity stand-in; answers false when a hosted identity service manages the account
    // (or when unset).
    std::function<bool(const std::string& userId)> deleteIdentityAccount;
};

} // namespace lumiquill::server
