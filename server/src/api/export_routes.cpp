#include "api/account_export.h"
#include "api/routes.h"

#include <memory>

namespace lumiquill::server {

void registerExportRoutes(Router& router, const ApiServices& services) {
    router.addAuthed("GET", "/api/v1/export", [services](const HttpRequest&, const Principal& user) {
        auto document = std::make_shared<AccountExport>(services.store, user.userId, services.clock.now());
        HttpResponse response;
        response.status = 200;
        response.producer = [document] { return document->next(); };
        return response;
    });
}

} // namespace lumiquill::server
