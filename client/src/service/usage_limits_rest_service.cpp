/*
 * Fetches the daily usage limit with one GET through RestClient and reads the JSON object of a 200
 * answer into a DailyUsageLimit.
 */
#include "service/usage_limits_rest_service.h"

UsageLimitsRestClient::UsageLimitsRestClient()
    : m_rest(&configuredApiHost) {}

UsageLimitsRestClient::UsageLimitsRestClient(RestClient rest)
    : m_rest(std::move(rest)) {}

Pending<DailyUsageLimit> UsageLimitsRestClient::fetchDailyUsageLimit(const QString& token) {
    const RestEndpoint endpoint{"usage_limits_rest_service.fetchDailyUsageLimit", 200,
                                "Failed to get daily usage limit",
                                "An error occurred while fetching daily usage limit"};
    const RestRequest request{"GET", "/api/v1/usage-limits/daily", {}, {}};
    return m_rest.call<DailyUsageLimit>(token, request, endpoint, [endpoint](const HttpResponse& response) {
        // Throws on another status before the body is parsed, so an error answer is reported by
        // its status and not as a decoding failure.
        rest_read::requireStatus(response, endpoint);
        return DailyUsageLimit::fromResponseJSON(rest_read::object(response));
    });
}
