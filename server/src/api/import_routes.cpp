/*
 * Imports an uploaded file of highlights in a single request. The parameters are read first, then
 * a store session is opened, the records are imported into it, and it is committed unless the
 * request is a dry run. The answer has the same form either way.
 */
#include "api/highlight_import.h"
#include "api/import_json.h"
#include "api/routes.h"
#include "http/errors.h"
#include "util/date_time.h"

namespace lumiquill::server {
namespace {

// Settles the time, limit, zone and format before the import starts; a parameter that cannot be
// used ends the request here.
ImportSettings readSettings(const HttpRequest& request, std::string_view bytes, const ApiServices& services) {
    ImportSettings settings;
    settings.now = services.clock.now();
    settings.maxImported = services.limits.maxImported;
    settings.zone = request.queryValue("tz").value_or("UTC");
    // The message repeats at most 100 bytes of the zone, so a long parameter does not make a long
    // answer.
    if (!isKnownTimeZone(settings.zone)) {
        throw badRequest("invalid_field", "Query parameter \"tz\" names no known IANA time zone: \"" +
                                              settings.zone.substr(0, 100) + "\"");
    }
    const std::string format = request.queryValue("format").value_or("auto");
    // Only "auto" looks at the file's bytes; a named format is taken at its word, whatever the
    // file holds.
    const auto named = format == "auto" ? recognisedFormat(bytes) : formatNamed(format);
    // The same empty result has two causes: under "auto" the file was not recognised, otherwise
    // the parameter named an unknown format. Each gets its own error.
    if (!named && format == "auto") {
        throw badRequest("unrecognised_format",
                         "The file is not in a format this server imports (a clippings file, a JSON "
                         "export of highlights, or CSV); name it with \"format\" if it is one");
    }
    if (!named) {
        throw badRequest("invalid_field",
                         "Query parameter \"format\" must be auto, kindle, koreader-json or csv");
    }
    settings.format = *named;
    return settings;
}

// Strict on purpose of the flag: "True" or "1" is refused, not read as false, which would import
// for real.
bool readDryRun(const HttpRequest& request) {
    const std::string dryRun = request.queryValue("dryRun").value_or("false");
    if (dryRun != "true" && dryRun != "false") {
        throw badRequest("invalid_field", "Query parameter \"dryRun\" must be true or false");
    }
    return dryRun == "true";
}

HttpResponse importHighlights(const ApiServices& services, const HttpRequest& request,
                              const Principal& user) {
    const bool dryRun = readDryRun(request);
    const ImportSettings settings = readSettings(request, request.body, services);
    // Opened only after the parameters have passed. The day key and the session share
    // settings.now, so both speak of the same moment.
    const auto session = services.store.beginImport(
        user.userId, {utcDayKey(settings.now), services.limits.maxImported}, settings.now);
    ImportCounts counts;
    try {
        counts = importRecords(*session, request.body, settings, services.categorizer);
    } catch (const UnreadableFile& error) {
        // Leaving by this throw, or by any other exception, skips the commit below.
        throw badRequest("unreadable_file", std::string("The file could not be read: ") + error.what());
    }
    // A dry run drops the session, and with it every change the import made.
    if (!dryRun) {
        session->commit();
    }
    return jsonResponse(200, importCountsToJson(counts));
}

} // namespace

// Passes a body limit of its own, maxImportBytes, since the whole file arrives as the request
// body.
void registerImportRoutes(Router& router, const ApiServices& services) {
    router.addAuthed("POST", "/api/v1/imports", BodyLimit{services.limits.maxImportBytes},
                     [services](const HttpRequest& request, const Principal& user) {
                         return importHighlights(services, request, user);
                     });
}

} // namespace lumiquill::server
