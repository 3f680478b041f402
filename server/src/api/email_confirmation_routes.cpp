// The link of a confirmation mail opens a page whose button confirms the address. Opening the link
// changes nothing: mail filters and previews fetch links on their own, and must not use up the
// single-use token or confirm an address nobody looked at.

#include "api/routes.h"
#include "util/token_hash.h"

#include <algorithm>
#include <cctype>

namespace lumiquill::server {
namespace {

constexpr const char* kPath = "/notifications/confirm";

// Tokens are 64 hex digits; anything else is never looked up nor written into a page.
bool wellFormed(const std::string& token) {
    return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

HttpResponse page(int status, const std::string& title, const std::string& bodyHtml) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.headers = {{"Cache-Control", "no-store"},
                        {"Referrer-Policy", "no-referrer"},
                        {"Content-Security-Policy", "default-src 'none'; form-action 'self'"}};
    response.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                    "</title></head><body><h1>" + title + "</h1>" + bodyHtml + "</body></html>";
    return response;
}

HttpResponse unknownLink() {
    return page(404, "Link not valid",
                "<p>This confirmation link is not valid: it was used already, has expired, or is incomplete. "
                "Saving the notification settings again sends a new one.</p>");
}

} // namespace

void registerEmailConfirmationRoutes(Router& router, const ApiServices& services) {
    router.addPublic("GET", kPath, [](const HttpRequest& request) {
        const std::string token = request.queryValue("token").value_or("");
        if (!wellFormed(token)) {
            return unknownLink();
        }
        return page(
            200, "Confirm your address",
            std::string(
                "<p>Confirm this address to receive Lumiquill summary e-mails.</p><form method=\"post\" "
                "action=\"") +
                kPath + "\"><input type=\"hidden\" name=\"token\" value=\"" + token +
                "\"><button type=\"submit\">Confirm</button></form>");
    });
    router.addPublicForm("POST", kPath, [services](const HttpRequest& request) {
        const std::string token = request.formValue("token").value_or("");
        if (!wellFormed(token)) {
            return unknownLink();
        }
        switch (services.store.confirmEmail(tokenHash(token), services.clock.now())) {
        case ConfirmOutcome::Confirmed:
            return page(200, "Address confirmed", "<p>Summary e-mails will come to this address.</p>");
        case ConfirmOutcome::Stale:
            return page(409, "Address changed",
                        "<p>The notification address was changed after this mail was sent, so nothing was "
                        "confirmed.</p>");
        case ConfirmOutcome::Unknown:
            break;
        }
        return unknownLink();
    });
}

} // namespace lumiquill::server
