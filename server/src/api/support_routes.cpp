#include "api/routes.h"
#include "http/errors.h"
#include "http/json_input.h"

namespace lumiquill::server {
namespace {

constexpr std::size_t kMaxFieldBytes = 20'000;

// Copies the named non-empty string fields into a new object, in order.
nlohmann::ordered_json requiredFields(const nlohmann::json& json, std::initializer_list<const char*> names) {
    nlohmann::ordered_json fields;
    for (const char* name : names) {
        fields[name] = requiredString(json, name, kMaxFieldBytes);
    }
    return fields;
}

nlohmann::ordered_json readFeatureRequest(const nlohmann::json& json) {
    // The feature screen sends "feature" null when nothing was chosen, and "details" only for "Other".
    const auto feature = optionalString(json, "feature", 200);
    nlohmann::ordered_json fields;
    fields["feature"] = feature ? nlohmann::ordered_json(*feature) : nlohmann::ordered_json(nullptr);
    if (feature == "Other") {
        fields["details"] = requiredString(json, "details", kMaxFieldBytes);
    } else {
        const auto details = optionalString(json, "details", kMaxFieldBytes);
        fields["details"] = details ? nlohmann::ordered_json(*details) : nlohmann::ordered_json(nullptr);
    }
    return fields;
}

using Reader = nlohmann::ordered_json (*)(const nlohmann::json&);

void addSupportRoute(Router& router, const ApiServices& services, const std::string& path, SupportKind kind,
                     Reader read) {
    router.addAuthed("POST", path, [services, kind, read](const HttpRequest& request, const Principal& user) {
        const nlohmann::ordered_json fields = read(parseJsonObject(request.body));
        services.store.addSupportMessage(user.userId, kind, fields.dump(), services.clock.now());
        return jsonResponse(201, nlohmann::ordered_json::object());
    });
}

} // namespace

void registerSupportRoutes(Router& router, const ApiServices& services) {
    addSupportRoute(router, services, "/api/v1/support/user-feedback", SupportKind::Feedback,
                    [](const nlohmann::json& json) {
                        return requiredFields(json, {"title", "description"});
                    });
    addSupportRoute(router, services, "/api/v1/support/feature-request", SupportKind::FeatureRequest,
                    readFeatureRequest);
    addSupportRoute(router, services, "/api/v1/support/bug-report", SupportKind::BugReport,
                    [](const nlohmann::json& json) {
                        return requiredFields(json, {"title", "description", "stepsToReproduce",
                                                     "expectedBehaviour", "actualBehaviour"});
                    });
}

} // namespace lumiquill::server
