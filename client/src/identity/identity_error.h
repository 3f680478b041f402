#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace identity {

// A failed identity operation, as the service described it. `text()` is what a form shows to the user;
// `paramName` names the form field the error belongs to ("password", "identifier", "code", ...) so a
// sign-in view can show it under that field; it is empty for errors of the whole form.
struct IdentityError {
    int httpStatus = 0; // 0 when no answer arrived
    QString code;       // the service's code (form_password_incorrect, ...) or one of ours below
    QString message;
    QString longMessage;
    QString paramName;

    QString text() const { return longMessage.isEmpty() ? message : longMessage; }
};

// Codes of errors that the client raises itself rather than the service.
inline constexpr auto kNetworkError = "network_error";
inline constexpr auto kInvalidResponse = "invalid_response";
inline constexpr auto kNotConfigured = "client_not_configured";
inline constexpr auto kNoSignInInProgress = "no_sign_in_in_progress";
inline constexpr auto kNoSignUpInProgress = "no_sign_up_in_progress";
inline constexpr auto kNoActiveSession = "no_active_session";

IdentityError clientError(const char* code, const QString& message);

// The first entry of an error answer's "errors" list; an answer without one (an HTML error page, an
// empty body) still gives an error that names the status.
IdentityError errorFromResponse(int httpStatus, const QByteArray& body);

// What an asynchronous operation completes with: a value, or the error.
template <typename T>
struct IdentityResult {
    std::optional<IdentityError> error;
    T value{};

    bool ok() const { return !error.has_value(); }
};

struct Nothing {};

} // namespace identity
