#pragma once

#include "service/http_response.h"

#include <QString>

namespace helpers_service {

// The service failure record that every endpoint module writes when a response arrived but could not be
// used (wrong status, undecodable body, malformed record).

// "HTTP Response:\n\tStatus Code: <code>\n\tHeaders: {name: value, ...}\n\tBody: <text>", the body
// decoded by the charset the Content-Type names (utf-8, iso-8859-1, us-ascii; Latin-1 otherwise) and cut
// after 200 UTF-16 code units with "... (truncated)".
QString toDetailedString(const HttpResponse& response);

// The whole record: "Highlight Rest Service: <description>\n<response>\n<error>;\n<stack trace>".
QString serviceFailureRecord(const QString& description, const QString& error, const HttpResponse& response,
                             const QString& stackTrace);

// Writes serviceFailureRecord(...) and a line break to standard output.
void log(const QString& description, const QString& error, const HttpResponse& response,
         const QString& stackTrace);

} // namespace helpers_service
