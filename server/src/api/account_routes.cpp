#include "api/routes.h"
#include "http/errors.h"
#include "util/date_time.h"

namespace lumiquill::server {

void registerHealthRoute(Router& router) {
    router.addPublic("GET", "/health", HandlerCost::Quick, [](const HttpRequest&) {
        return jsonResponse(200, {{"status", "ok"}});
    });
}

void registerAccountRoutes(Router& router, const ApiServices& services) {
    router.addAuthed("DELETE", "/api/v1/account", [services](const HttpRequest&, const Principal& user) {
        // The day's usage stays counted, so deleting the account does not renew the allowances.
        services.store.deleteAccount(user.userId, utcDayKey(services.clock.now()));
        if (services.accountDeleted) {
            services.accountDeleted(user.userId);
        }
        return emptyResponse(204);
    });
}

void registerApiRoutes(Router& router, const ApiServices& services) {
    registerHealthRoute(router);
    registerHighlightRoutes(router, services);
    registerUsageRoutes(router, services);
    registerNotificationRoutes(router, services);
    registerSummaryRoutes(router, services);
    registerSupportRoutes(router, services);
    registerAccountRoutes(router, services);
}

} // namespace lumiquill::server
