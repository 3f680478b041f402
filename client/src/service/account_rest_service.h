#pragma once

#include "core/entities.h"
#include "service/pending.h"
#include "service/rest_client.h"

#include <QByteArray>
#include <functional>

// What the server reports after deleting an account.
struct AccountDeletion {
    // False when the server removed its own data but the sign-in account lives on at the identity
    // service, which the user manages there.
    bool identityAccountDeleted = true;
};

// The signed-in user's account as a whole: deleting it and exporting everything it holds. Screens depend
// on this interface.
class AccountRestService {
public:
    // Bytes received so far and the total, or -1 while the total is unknown.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // The whole account as JSON, or its highlights in the long CSV form that imports back.
    enum class ExportFormat { Json, Csv };

    virtual ~AccountRestService() = default;

    // DELETE /api/v1/account: 200 with {"identityAccountDeleted": bool}, or 204 without a body from
    // servers that do not say (read as false).
    virtual Pending<AccountDeletion> deleteAccount(const QString& token) = 0;
    // GET /api/v1/export: the JSON document exactly as the server sent it (checked to be a JSON object);
    // with format=csv the CSV file as sent.
    virtual Pending<QByteArray> exportData(const QString& token, ExportFormat format, Progress progress) = 0;
};

class AccountRestClient final : public AccountRestService {
public:
    // The default reads API_HOST once for this module and uses the shared network access.
    AccountRestClient();
    explicit AccountRestClient(RestClient rest);

    Pending<AccountDeletion> deleteAccount(const QString& token) override;
    Pending<QByteArray> exportData(const QString& token, ExportFormat format, Progress progress) override;

private:
    RestClient m_rest;
};
