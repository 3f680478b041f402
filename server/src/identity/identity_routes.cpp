// The stand-in's public routes. Every handler answers: identity errors in the identity service's
// envelope, anything unexpected as a 500 in that envelope, so no exception reaches the HTTP layer.
#include "identity/fapi_error.h"
#include "identity/identity_setup.h"
#include "identity/identity_standin.h"
#include "identity/text_rules.h"

#include <cstdio>

namespace lumiquill::server::identity {

namespace {

using Endpoint = HttpResponse (IdentityStandIn::*)(const HttpRequest&);
using ConstEndpoint = HttpResponse (IdentityStandIn::*)(const HttpRequest&) const;

template <typename Call>
PublicHandler guarded(Call call) {
    return [call](const HttpRequest& request) -> HttpResponse {
        try {
            // Every stored or echoed field is text: refuse bytes that are not UTF-8 before any is kept.
            for (const auto& [name, value] : request.form) {
                if (!isValidUtf8(value)) {
                    throw FapiError(422, "form_param_format_invalid", "is invalid",
                                    "This field must be valid UTF-8 text.", name);
                }
            }
            return call(request);
        } catch (const FapiError& error) {
            return fapiErrorResponse(error);
        } catch (const std::exception& error) {
            // The message comes from our own code or a library, never from a token or password.
            std::fprintf(stderr, "identity: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(),
                         error.what());
        } catch (...) {
            std::fprintf(stderr, "identity: %s %s failed\n", request.method.c_str(), request.path.c_str());
        }
        try {
            return fapiErrorResponse(FapiError(500, "internal_clerk_error",
                                               "Oops, an unexpected error occurred", "Please try again."));
        } catch (...) {
            HttpResponse response;
            response.status = 500;
            response.body = R"({"errors":[{"code":"internal_clerk_error","message":"error"}]})";
            return response;
        }
    };
}

} // namespace

void registerIdentityRoutes(Router& router, IdentityStandIn& standIn) {
    // When the stand-in is shared-owned, the routes share that ownership so they can never outlive it.
    std::shared_ptr<IdentityStandIn> keepAlive = standIn.weak_from_this().lock();
    IdentityStandIn* target = &standIn;
    // The protocol's requests carry their fields as forms.
    auto add = [&](const char* method, const char* pattern, Endpoint endpoint) {
        router.addPublicForm(method, pattern, guarded([keepAlive, target, endpoint](const HttpRequest& r) {
                                 return (target->*endpoint)(r);
                             }));
    };
    auto addConst = [&](const char* method, const char* pattern, ConstEndpoint endpoint) {
        router.addPublic(method, pattern, guarded([keepAlive, target, endpoint](const HttpRequest& r) {
                             return (target->*endpoint)(r);
                         }));
    };
    addConst("GET", "/v1/environment", &IdentityStandIn::environment);
    addConst("GET", "/.well-known/jwks.json", &IdentityStandIn::jwks);
    addConst("GET", "/v1/images/:id", &IdentityStandIn::image);
    add("POST", "/v1/client", &IdentityStandIn::createClient);
    add("GET", "/v1/client", &IdentityStandIn::getClient);
    add("DELETE", "/v1/client", &IdentityStandIn::endClient);
    add("POST", "/v1/client/sign_ins", &IdentityStandIn::createSignIn);
    add("POST", "/v1/client/sign_ins/:id/attempt_first_factor", &IdentityStandIn::attemptFirstFactor);
    add("POST", "/v1/client/sign_ins/:id/prepare_second_factor", &IdentityStandIn::prepareSecondFactor);
    add("POST", "/v1/client/sign_ins/:id/attempt_second_factor", &IdentityStandIn::attemptSecondFactor);
    add("POST", "/v1/client/sign_ups", &IdentityStandIn::createSignUp);
    add("POST", "/v1/client/sign_ups/:id/prepare_verification", &IdentityStandIn::prepareVerification);
    add("POST", "/v1/client/sign_ups/:id/attempt_verification", &IdentityStandIn::attemptVerification);
    add("POST", "/v1/client/sessions/:id/tokens", &IdentityStandIn::sessionToken);
    add("POST", "/v1/client/sessions/:id/touch", &IdentityStandIn::touchSession);
    add("POST", "/v1/client/sessions/:id/remove", &IdentityStandIn::removeSession);
    add("DELETE", "/v1/client/sessions", &IdentityStandIn::endAllSessions);
    add("POST", "/v1/me/profile_image", &IdentityStandIn::uploadProfileImage);
}

} // namespace lumiquill::server::identity
