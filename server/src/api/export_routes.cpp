#include "api/account_export.h"
#include "api/highlight_csv_export.h"
#include "api/routes.h"
#include "http/errors.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace lumiquill::server {
namespace {

// Exports of one user streaming at once. Each holds a database connection for a moment per page and
// a handler thread per piece for as long as its reader takes; two let a user start again at once
// after a cut-off download whose end the server has not noticed yet.
constexpr int kExportsPerUser = 2;

// The exports running per user; a slot is held for as long as its answer's body is being produced.
class ExportSlots : public std::enable_shared_from_this<ExportSlots> {
public:
    // Null when the user has kExportsPerUser running already.
    std::shared_ptr<const void> take(const std::string& userId) {
        {
            std::lock_guard lock(mutex_);
            int& running = running_[userId];
            if (running >= kExportsPerUser) {
                return nullptr;
            }
            ++running;
        }
        return std::shared_ptr<const void>(
            this, [self = shared_from_this(), userId](const void*) { self->give(userId); });
    }

private:
    void give(const std::string& userId) {
        std::lock_guard lock(mutex_);
        if (const auto found = running_.find(userId); found != running_.end() && --found->second == 0) {
            running_.erase(found);
        }
    }

    std::mutex mutex_;
    std::unordered_map<std::string, int> running_; // no zero entries
};

enum class ExportFormat { Json, Csv };

// The account's JSON document unless the highlights are asked for as CSV.
ExportFormat exportFormat(const HttpRequest& request) {
    const std::string format = request.queryValue("format").value_or("json");
    if (format != "json" && format != "csv") {
        throw badRequest("invalid_field", "Query parameter \"format\" must be json or csv");
    }
    return format == "csv" ? ExportFormat::Csv : ExportFormat::Json;
}

} // namespace

void registerExportRoutes(Router& router, const ApiServices& services) {
    auto slots = std::make_shared<ExportSlots>();
    router.addAuthed(
        "GET", "/api/v1/export", [services, slots](const HttpRequest& request, const Principal& user) {
            const ExportFormat format = exportFormat(request);
            auto slot = slots->take(user.userId);
            if (!slot) {
                throw tooManyRequests(
                    "An export of this account is running already; try again once it has finished", 10);
            }
            HttpResponse response;
            response.status = 200;
            // The slot goes with the producer: when the body is finished or its connection closed.
            if (format == ExportFormat::Csv) {
                auto file = std::make_shared<HighlightCsvExport>(services.store, user.userId);
                response.contentType = "text/csv; charset=utf-8";
                response.headers.emplace_back("Content-Disposition",
                                              "attachment; filename=\"highlights.csv\"");
                response.producer = [file, slot] { return file->next(); };
                return response;
            }
            auto document =
                std::make_shared<AccountExport>(services.store, user.userId, services.clock.now());
            response.producer = [document, slot] { return document->next(); };
            return response;
        });
}

} // namespace lumiquill::server
