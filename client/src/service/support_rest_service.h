#pragma once

#include "core/entities.h"
#include "service/pending.h"
#include "service/rest_client.h"

#include <optional>

// Support messages sent from the support screens; each completes on 201. Screens depend on this
// interface.
class SupportRestService {
public:
    virtual ~SupportRestService() = default;

    // POST /api/v1/support/user-feedback with userFeedbackBody(...)
    virtual Pending<void> insertUserFeedback(const QString& token, const Json& feedback) = 0;
    // POST /api/v1/support/feature-request with featureRequestBody(...)
    virtual Pending<void> insertFeatureRequest(const QString& token, const Json& request) = 0;
    // POST /api/v1/support/bug-report with bugReportBody(...)
    virtual Pending<void> insertReportedBug(const QString& token, const Json& report) = 0;
};

class SupportRestClient final : public SupportRestService {
public:
    // The default reads API_HOST once for this module and uses the shared network access.
    SupportRestClient();
    explicit SupportRestClient(RestClient rest);

    Pending<void> insertUserFeedback(const QString& token, const Json& feedback) override;
    Pending<void> insertFeatureRequest(const QString& token, const Json& request) override;
    Pending<void> insertReportedBug(const QString& token, const Json& report) override;

private:
    RestClient m_rest;
};

// Bodies, keys in the order the backend expects; texts are sent as typed.
Json userFeedbackBody(const QString& title, const QString& description);
// "feature" is null when none was chosen; "details" carries `otherDetails` only for the feature "Other".
Json featureRequestBody(const std::optional<QString>& feature, const QString& otherDetails);
Json bugReportBody(const QString& title, const QString& description, const QString& stepsToReproduce,
                   const QString& expectedBehaviour, const QString& actualBehaviour);
