/*
 * Turns a failed backend call into a RestError value: sending() serves a request that got no
 * response, fromResponse() an exception raised while a response was being read. Both keep the
 * exception in `cause`, so that rethrow() can raise it again with its own type. The kind follows
 * from the type of the exception, not from the HTTP status, and the body is searched for the
 * server's message and code only when that type is ServiceException.
 */
#include "service/rest_error.h"

#include <nlohmann/json.hpp>

namespace {

// The server answers failures with {"error": {"message": ..., "code": ...}}; anything else yields nothing.
QString errorFieldOf(const QByteArray& body, const char* field) {
    // With the last argument false, a malformed or empty body gives a discarded value instead of
    // an exception, and is_object() then refuses it. A parse error thrown from here would leave
    // fromResponse in place of the failure being described.
    const auto json = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!json.is_object()) {
        return {};
    }
    const auto error = json.find("error");
    if (error == json.end() || !error->is_object()) {
        return {};
    }
    const auto value = error->find(field);
    return value != error->end() && value->is_string()
               ? QString::fromStdString(value->get<std::string>()).trimmed()
               : QString();
}

} // namespace

ServiceException::ServiceException(const QString& message, int statusCode)
    : std::runtime_error(("Exception: " + message).toStdString())
    , m_message(message)
    , m_statusCode(statusCode) {}

SendingError::SendingError(QNetworkReply::NetworkError error, const QString& text)
    : std::runtime_error(text.toStdString())
    , m_error(error) {}

QString RestError::textOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ServiceException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

RestError RestError::sending(QNetworkReply::NetworkError error, const QString& text) {
    RestError result;
    result.kind = Kind::Sending;
    result.text = text;
    result.networkError = error;
    result.cause = std::make_exception_ptr(SendingError(error, text));
    return result;
}

RestError RestError::fromResponse(const std::exception_ptr& error, int httpStatus, const QByteArray& body) {
    RestError result;
    result.text = textOf(error);
    result.httpStatus = httpStatus;
    result.cause = error;
    try {
        std::rethrow_exception(error);
    } catch (const ServiceException&) {
        result.kind = Kind::Status;
        result.serverMessage = errorFieldOf(body, "message");
        result.serverCode = errorFieldOf(body, "code");
    } catch (...) {
        // A 200 answer with an unreadable body lands here, so httpStatus can hold a success status
        // while the kind is Decoding.
        result.kind = Kind::Decoding;
    }
    return result;
}
