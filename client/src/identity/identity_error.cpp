/*
 * Builds IdentityError values from two directions: clientError wraps a failure raised locally and
 * leaves httpStatus at 0, while errorFromResponse reads a service answer. The latter treats the
 * body as untrusted in shape: fields that are missing or of another type come back empty from
 * stringAt, and the fallbacks at the end then fill in a code and a text.
 */
#include "identity/identity_error.h"

#include <nlohmann/json.hpp>

namespace identity {

namespace {

QString stringAt(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    // Checked first because get<std::string>() throws on a value of another type, such as a null
    // or a number.
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

IdentityError clientError(const char* code, const QString& message) {
    IdentityError error;
    error.code = QString::fromLatin1(code);
    error.message = message;
    return error;
}

IdentityError errorFromResponse(int httpStatus, const QByteArray& body) {
    IdentityError error;
    error.httpStatus = httpStatus;
    // The final false makes a parse failure return a discarded value instead of throwing; that
    // value is no object, so an HTML page falls through to the fallbacks.
    const auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    const auto errors = json.is_object() ? json.find("errors") : json.end();
    if (json.is_object() && errors != json.end() && errors->is_array() && !errors->empty() &&
        errors->front().is_object()) {
        const auto& first = errors->front();
        error.code = stringAt(first, "code");
        error.message = stringAt(first, "message");
        error.longMessage = stringAt(first, "long_message");
        if (const auto meta = first.find("meta"); meta != first.end() && meta->is_object())
            error.paramName = stringAt(*meta, "param_name");
    }
    // A 502 with an empty body gets the code "http_502".
    if (error.code.isEmpty())
        error.code = QStringLiteral("http_%1").arg(httpStatus);
    // Tests text() rather than message, so an answer with only a long_message keeps it and message
    // stays empty.
    if (error.text().isEmpty())
        error.message = QStringLiteral("The identity service answered with status %1.").arg(httpStatus);
    return error;
}

} // namespace identity
