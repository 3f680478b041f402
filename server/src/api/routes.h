#pragma once
// Registration of the REST API on a router. Every /api/v1 route is registered as authenticated.

#include "api/api_services.h"
#include "http/http_types.h"

namespace lumiquill::server {

void registerHealthRoute(Router& router);
void registerHighlightRoutes(Router& router, const ApiServices& services);
// GET /api/v1/highlights/search; registerHighlightRoutes adds it before the routes that take an id.
void registerHighlightSearchRoute(Router& router, const ApiServices& services, HandlerCost cost);
// GET /api/v1/highlights/changes, the change feed; registerHighlightRoutes adds it before the routes that
// take an id.
void registerHighlightChangesRoute(Router& router, const ApiServices& services, HandlerCost cost);
void registerUsageRoutes(Router& router, const ApiServices& services);
void registerNotificationRoutes(Router& router, const ApiServices& services);
// The Daily Review: GET /api/v1/review and the answers, POST /api/v1/review/:id.
void registerReviewRoutes(Router& router, const ApiServices& services);
void registerSummaryRoutes(Router& router, const ApiServices& services);
void registerSupportRoutes(Router& router, const ApiServices& services);
void registerAccountRoutes(Router& router, const ApiServices& services);
void registerExportRoutes(Router& router, const ApiServices& services);
// Highlights read from other programs' files; its body may be far larger than any other route's.
void registerImportRoutes(Router& router, const ApiServices& services);
// Public: the page a confirmation mail links to, and the confirming form post.
void registerEmailConfirmationRoutes(Router& router, const ApiServices& services);

// All of the above.
void registerApiRoutes(Router& router, const ApiServices& services);

} // namespace lumiquill::server
