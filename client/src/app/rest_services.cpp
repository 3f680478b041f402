/*
 * Hands out the process's REST clients as references to their service interfaces. Each accessor
 * picks a concrete client type and passes it to one shared template, which owns the object, so
 * callers neither construct nor delete a client.
 */
#include "app/rest_services.h"

#include "service/highlight_rest_service.h"
#include "service/notification_rest_service.h"
#include "service/summary_rest_service.h"
#include "service/support_rest_service.h"
#include "service/usage_limits_rest_service.h"

namespace {

// The one client of its kind, made at first use and kept for the whole run.
template <typename Client>
Client& shared() {
    // Each Client type instantiates its own copy of this function and so has its own static,
    // initialised once even when several threads make the first call together.
    static Client client;
    return client;
}

} // namespace

HighlightRestService& highlightRestService() {
    return shared<HighlightRestClient>();
}

SummaryRestService& summaryRestService() {
    return shared<SummaryRestClient>();
}

NotificationRestService& notificationRestService() {
    return shared<NotificationRestClient>();
}

UsageLimitsRestService& usageLimitsRestService() {
    return shared<UsageLimitsRestClient>();
}

SupportRestService& supportRestService() {
    return shared<SupportRestClient>();
}

AccountRestService& accountRestService() {
    return shared<AccountRestClient>();
}
