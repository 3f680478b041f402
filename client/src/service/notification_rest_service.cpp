/*
 * Loads and stores the notification settings through one path, with GET and PUT. Both methods
 * describe the call in a RestEndpoint and leave sending to m_rest; notificationConfigBody makes
 * the JSON for the update. A missing configuration counts as an answer, not a failure, so callers
 * must handle an empty optional.
 */
#include "service/notification_rest_service.h"

namespace {

constexpr int NoSettingsStatus = 404;

} // namespace

NotificationRestClient::NotificationRestClient()
    : m_rest(&configuredApiHost) {}

NotificationRestClient::NotificationRestClient(RestClient rest)
    : m_rest(std::move(rest)) {}

Pending<std::optional<NotificationConfig>>
NotificationRestClient::fetchNotificationConfig(const QString& token) {
    const RestEndpoint endpoint{"notification_rest_service.fetchNotificationConfig", 200,
                                "Failed to load notification configs",
                                "An error occurred while fetching notification configs"};
    const RestRequest request{"GET", "/api/v1/notifications/settings", {}, {}};
    // The lambda names its return type because nullopt and a NotificationConfig would otherwise
    // deduce two different types.
    return m_rest.call<std::optional<NotificationConfig>>(
        token, request, endpoint,
        [endpoint](const HttpResponse& response) -> std::optional<NotificationConfig> {
            // Must come before requireStatus, which accepts only 200 and would turn the 404 into
            // an exception.
            if (response.statusCode == NoSettingsStatus)
                return std::nullopt;
            rest_read::requireStatus(response, endpoint);
            return NotificationConfig::fromResponseJSON(rest_read::object(response));
        });
}

Pending<void> NotificationRestClient::updateNotificationConfig(const QString& token, const Json& config) {
    const RestEndpoint endpoint{"notification_rest_service.updateNotificationConfig", 200,
                                "Failed to update notification configs",
                                "An error occurred while updating notification configs"};
    return m_rest.call<void>(token, {"PUT", "/api/v1/notifications/settings", {}, config}, endpoint,
                             rest_read::creation(endpoint));
}

// Copies the values unchecked; startDate must already be in its UTC form, and `enabled` goes out
// as a JSON boolean.
Json notificationConfigBody(const QString& email, const QString& frequency, const QString& startDate,
                            bool enabled) {
    return Json{{"email", email.toStdString()},
                {"frequency", frequency.toStdString()},
                {"startDate", startDate.toStdString()},
                {"enabled", enabled}};
}
