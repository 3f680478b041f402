/*
 * Sends the support messages and builds their JSON bodies. A caller makes a body with one of the
 * free functions and passes it to the matching insert method, which posts it unchanged through
 * RestClient. The methods differ only in path and failure texts: 201 resolves the Pending, and
 * another status rejects it with the endpoint's fixed message.
 */
#include "service/support_rest_service.h"

namespace {

// Goes through a UTF-8 std::string, a type the JSON library can store. An empty text becomes "",
// not null.
Json text(const QString& value) {
    return value.toStdString();
}

} // namespace

SupportRestClient::SupportRestClient()
    : m_rest(&configuredApiHost) {}

SupportRestClient::SupportRestClient(RestClient rest)
    : m_rest(std::move(rest)) {}

Pending<void> SupportRestClient::insertUserFeedback(const QString& token, const Json& feedback) {
    const RestEndpoint endpoint{"support_rest_service.insertUserFeedback", 201,
                                "Failed to insert user feedback",
                                "An error occurred while inserting user feedback"};
    // The endpoint is needed twice: call() uses it to record a failure, and the reader takes the
    // expected status and the error message from it.
    return m_rest.call<void>(token, {"POST", "/api/v1/support/user-feedback", {}, feedback}, endpoint,
                             rest_read::creation(endpoint));
}

Pending<void> SupportRestClient::insertFeatureRequest(const QString& token, const Json& request) {
    const RestEndpoint endpoint{"support_rest_service.insertFeatureRequest", 201,
                                "Failed to insert feature request",
                                "An error occurred while inserting feature request"};
    return m_rest.call<void>(token, {"POST", "/api/v1/support/feature-request", {}, request}, endpoint,
                             rest_read::creation(endpoint));
}

Pending<void> SupportRestClient::insertReportedBug(const QString& token, const Json& report) {
    const RestEndpoint endpoint{"support_rest_service.insertReportedBug", 201, "Failed to insert bug report",
                                "An error occurred while inserting bug report"};
    return m_rest.call<void>(token, {"POST", "/api/v1/support/bug-report", {}, report}, endpoint,
                             rest_read::creation(endpoint));
}

Json userFeedbackBody(const QString& title, const QString& description) {
    return Json{{"title", text(title)}, {"description", text(description)}};
}

Json featureRequestBody(const std::optional<QString>& feature, const QString& otherDetails) {
    // An empty optional is unequal to every string, so with no feature chosen this is false and
    // both values below are null. "Other" with "dark mode" sends both texts; a different feature
    // sends null details even if some were typed.
    const bool other = feature == QStringLiteral("Other");
    // Both keys are always written, with null standing for a missing value.
    return Json{{"feature", feature ? text(*feature) : Json(nullptr)},
                {"details", other ? text(otherDetails) : Json(nullptr)}};
}

Json bugReportBody(const QString& title, const QString& description, const QString& stepsToReproduce,
                   const QString& expectedBehaviour, const QString& actualBehaviour) {
    // All five keys are sent even when a text is empty; nothing is checked here.
    return Json{{"title", text(title)},
                {"description", text(description)},
                {"stepsToReproduce", text(stepsToReproduce)},
                {"expectedBehaviour", text(expectedBehaviour)},
                {"actualBehaviour", text(actualBehaviour)}};
}
