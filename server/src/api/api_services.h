#pragma once
// What the API handlers work with. The owner (the server application) outlives every route.

#include "categorizer/categorizer.h"
#include "http/http_types.h"
#include "store/store.h"
#include "util/clock.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace lumiquill::server {

// Highlights imports may add per user and day: far more than anyone reads, few enough that one user
// cannot fill the server's disk.
inline constexpr int kMaxImportedPerDay = 200'000;

struct DailyLimits {
    int maxHighlights = 100;
    int maxSummaries = 10;
    int maxImported = kMaxImportedPerDay;
    std::size_t maxImportBytes = 64 << 20; // an import's body
};

struct ApiServices {
    Store& store;
    const Categorizer& categorizer;
    const Clock& clock;
    DailyLimits limits;
    // Called after a job was queued (a summary, a confirmation mail), so the background worker starts
    // on it at once.
    std::function<void()> jobQueued;
    // Called after an account's records were deleted: removes the sign-in account and answers true
    // with the identity stand-in; answers false when a hosted identity service manages the account
    // (or when unset).
    std::function<bool(const std::string& userId)> deleteIdentityAccount;
    // The account's verified e-mail address, when known: the identity stand-in knows it; with a hosted
    // service only the token's claims may carry it (Principal::verifiedEmail, used when unset).
    std::function<std::optional<std::string>(const Principal& user)> verifiedEmail;
    // Called before an account is deleted, from a request of the account: its session tokens issued
    // until now are refused from now on, and its other requests already in progress are waited for.
    std::function<void(const std::string& userId)> closeSessions;
};

} // namespace lumiquill::server
