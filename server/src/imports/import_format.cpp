/*
 * Maps formats to names and back through one table, guesses a format from the opening bytes, and
 * passes the whole file to the reader for a given format. Recognition only looks for telltale
 * marks and does not parse, so a recognised file can still prove unreadable in readRecords.
 */
#include "imports/import_format.h"

#include "imports/highlight_csv.h"
#include "imports/kindle_clippings.h"
#include "imports/koreader_json.h"
#include "imports/plain_text.h"

#include <array>
#include <utility>

namespace lumiquill::server {
namespace {

constexpr std::array<std::pair<ImportFormat, const char*>, 3> kNames = {{
    {ImportFormat::Kindle, "kindle"},
    {ImportFormat::KoreaderJson, "koreader-json"},
    {ImportFormat::Csv, "csv"},
}};

// Enough of the start to hold a few records.
constexpr std::size_t kSniffBytes = 64 * 1024;

std::string_view withoutLeadingBlanks(std::string_view text) {
    // Loops because a file may begin with more than one byte order mark, any of which would hide
    // the first real character from the tests.
    while (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

} // namespace

const char* formatName(ImportFormat format) {
    for (const auto& [known, name] : kNames) {
        if (known == format) {
            return name;
        }
    }
    return "unknown";
}

std::optional<ImportFormat> formatNamed(std::string_view name) {
    for (const auto& [format, known] : kNames) {
        if (name == known) {
            return format;
        }
    }
    return std::nullopt;
}

std::optional<ImportFormat> recognisedFormat(std::string_view bytes) {
    // Only this window is searched, so a separator line that first appears beyond it does not
    // count.
    const std::string_view start = withoutLeadingBlanks(bytes.substr(0, kSniffBytes));
    if (start.starts_with("{") || start.starts_with("[")) {
        return ImportFormat::KoreaderJson;
    }
    // The separator must begin a line; ten equals signs in the middle of one do not match. This
    // test precedes the CSV one, so clippings whose first line holds "highlight" and a comma are
    // still taken as Kindle.
    if (start.starts_with("==========") || start.find("\n==========") != std::string_view::npos) {
        return ImportFormat::Kindle;
    }
    // Without a line break, find gives npos and substr takes the whole window as the header.
    const std::string header = lowerAscii(start.substr(0, start.find('\n')));
    if (header.find("highlight") != std::string::npos && header.find(',') != std::string::npos) {
        return ImportFormat::Csv;
    }
    return std::nullopt;
}

void readRecords(ImportFormat format, std::string_view bytes, const std::string& zone,
                 const RecordSink& each) {
    // The JSON reader is the only one not given the zone.
    switch (format) {
    case ImportFormat::Kindle:
        readKindleClippings(bytes, zone, each);
        return;
    case ImportFormat::KoreaderJson:
        readKoreaderJson(bytes, each);
        return;
    case ImportFormat::Csv:
        readHighlightCsv(bytes, zone, each);
        return;
    }
}

} // namespace lumiquill::server
