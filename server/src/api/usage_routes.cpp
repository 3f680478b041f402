#include "api/routes.h"
#include "http/errors.h"
#include "util/date_time.h"

namespace lumiquill::server {

void registerUsageRoutes(Router& router, const ApiServices& services) {
    router.addAuthed(
        "GET", "/api/v1/usage-limits/daily", [services](const HttpRequest&, const Principal& user) {
            const DailyUsage usage = services.store.dailyUsage(user.userId, utcDayKey(services.clock.now()));
            nlohmann::ordered_json body;
            body["highlightsCount"] = usage.highlights;
            body["highlightsMax"] = services.limits.maxHighlights;
            body["summariesCount"] = usage.summaries;
            body["summariesMax"] = services.limits.maxSummaries;
            return jsonResponse(200, body);
        });
}

} // namespace lumiquill::server
