#include "api/routes.h"
#include "http/errors.h"

namespace lumiquill::server {

void registerHealthRoute(Router& router) {
    router.addPublic("GET", "/health", [](const HttpRequest&) {
        return jsonResponse(200, {{"status", "ok"}});
    });
}

void registerAccountRoutes(Router& router, const ApiServices& services) {
    router.addAuthed("DELETE", "/api/v1/account", [services](const HttpRequest&, const Principal& user) {
        services.store.deleteAccount(user.userId);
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
