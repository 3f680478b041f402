#pragma once

#include "core/entities.h"
#include "service/pending.h"
#include "service/rest_client.h"

// Today's usage against the daily maxima. Screens depend on this interface.
class UsageLimitsRestService {
public:
    virtual ~UsageLimitsRestService() = default;

    // GET /api/v1/usage-limits/daily
    virtual Pending<DailyUsageLimit> fetchDailyUsageLimit(const QString& token) = 0;
};

class UsageLimitsRestClient final : public UsageLimitsRestService {
public:
    // The default reads API_HOST once for this module and uses the shared network access.
    UsageLimitsRestClient();
    explicit UsageLimitsRestClient(RestClient rest);

    Pending<DailyUsageLimit> fetchDailyUsageLimit(const QString& token) override;

private:
    RestClient m_rest;
};
