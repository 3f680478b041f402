#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// Turns the server's data export (the JSON document of GET /api/v1/export) into one Markdown file for
// reading: a heading per calendar day (local time, newest first, as the export lists them), each
// highlight as a quote followed by its source, comment and tags, then the summaries with their period,
// text and how many highlights they cite.
class ExportMarkdown {
public:
    // Throws ExportFormatError when the document is not an export (not JSON, a field of the wrong kind).
    static QString fromJson(const QByteArray& exportJson);
};

class ExportFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
