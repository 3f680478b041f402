#include "service/account_rest_service.h"

AccountRestClient::AccountRestClient()
    : m_rest(&configuredApiHost) {}

AccountRestClient::AccountRestClient(RestClient rest)
    : m_rest(std::move(rest)) {}

Pending<AccountDeletion> AccountRestClient::deleteAccount(const QString& token) {
    const RestEndpoint endpoint{"account_rest_service.deleteAccount", 200, "Failed to delete account",
                                "An error occurred while deleting the account"};
    return m_rest.call<AccountDeletion>(
        token, {"DELETE", "/api/v1/account", {}, {}}, endpoint, [endpoint](const HttpResponse& response) {
            // Older servers answer 204 without saying whether the sign-in account went too, and they
            // leave it: the user is told it is managed at the identity service.
            if (response.statusCode == 204) {
                return AccountDeletion{false};
            }
            rest_read::requireStatus(response, endpoint);
            const Json body = rest_read::object(response);
            const auto found = body.find("identityAccountDeleted");
            if (found == body.end() || !found->is_boolean()) {
                throw ResponseFormatError("Expected a boolean \"identityAccountDeleted\"");
            }
            return AccountDeletion{found->get<bool>()};
        });
}

Pending<QByteArray> AccountRestClient::exportData(const QString& token, ExportFormat format,
                                                  Progress progress) {
    const RestEndpoint endpoint{"account_rest_service.exportData", 200, "Failed to export data",
                                "An error occurred while exporting data"};
    const bool csv = format == ExportFormat::Csv;
    return m_rest.call<QByteArray>(
        token, {"GET", "/api/v1/export", csv ? "format=csv" : "", {}}, endpoint,
        [endpoint, csv](const HttpResponse& response) {
            rest_read::requireStatus(response, endpoint);
            // A cut-off or garbled export must not be saved as if whole; a CSV file cut off by the
            // connection is refused before it gets here.
            if (!csv) {
                rest_read::object(response);
            }
            return response.body;
        },
        std::move(progress));
}
