#pragma once

#include "core/entities.h"
#include "service/pending.h"
#include "service/rest_client.h"

#include <optional>

// The user's summary e-mail settings on the backend service. Screens depend on this interface.
class NotificationRestService {
public:
    virtual ~NotificationRestService() = default;

    // GET /api/v1/notifications/settings: the settings, or nothing on 404 (the user has none yet; not
    // logged).
    virtual Pending<std::optional<NotificationConfig>> fetchNotificationConfig(const QString& token) = 0;
    // PUT /api/v1/notifications/settings with `config` (see notificationConfigBody); completes on 200.
    virtual Pending<void> updateNotificationConfig(const QString& token, const Json& config) = 0;
};

class NotificationRestClient final : public NotificationRestService {
public:
    // The default reads API_HOST once for this module and uses the shared network access.
    NotificationRestClient();
    explicit NotificationRestClient(RestClient rest);

    Pending<std::optional<NotificationConfig>> fetchNotificationConfig(const QString& token) override;
    Pending<void> updateNotificationConfig(const QString& token, const Json& config) override;

private:
    RestClient m_rest;
};

// The body of the update: "email", "frequency", "startDate" (yyyy-MM-ddTHH:mm:ss in UTC, as
// timeOfDayToISOString makes it) and "enabled", in that order.
Json notificationConfigBody(const QString& email, const QString& frequency, const QString& startDate,
                            bool enabled);
