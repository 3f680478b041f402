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
        // Closed first: from now on the account's tokens are refused, and what it sent before (a capture
        // past its token check) is stored before the deletion, which then removes it too.
        if (services.closeSessions) {
            services.closeSessions(user.userId);
        }
        // The day's usage stays counted, so deleting the account does not renew the allowances.
        services.store.deleteAccount(user.userId, utcDayKey(services.clock.now()));
        const bool identityDeleted =
            services.deleteIdentityAccount && services.deleteIdentityAccount(user.userId);
        return jsonResponse(200, {{"identityAccountDeleted", identityDeleted}});
    });
}

void registerApiRoutes(Router& router, const ApiServices& services) {
    registerHealthRoute(router);
    registerHighlightRoutes(router, services);
    registerUsageRoutes(router, services);
    registerNotificationRoutes(router, services);
    registerReviewRoutes(router, services);
    registerSummaryRoutes(router, services);
    registerSupportRoutes(router, services);
    registerAccountRoutes(router, services);
    registerExportRoutes(router, services);
    registerImportRoutes(router, services);
    registerEmailConfirmationRoutes(router, services);
}

} // namespace lumiquill::server
