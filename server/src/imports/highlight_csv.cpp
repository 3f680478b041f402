/*
 * Reads the header row into a map from column to field index, then turns each later row into an
 * ImportRecord and passes it to the sink at once. Because the map drives every lookup, column
 * order and unknown columns do not matter. A bad date or location costs a row only that value,
 * whereas a header without highlights or an unclosed quote ends the whole read.
 */
#include "imports/highlight_csv.h"

#include "imports/csv_rows.h"
#include "imports/plain_text.h"
#include "util/date_time.h"

#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <sstream>

namespace lumiquill::server {
namespace {

enum class Column { Highlight, Title, Author, Url, Note, Tags, DocumentTags, Location, Date };

// Names are in lower case because columnNamed lowers the header before comparing. Several names
// may lead to one column.
constexpr std::array<std::pair<std::string_view, Column>, 11> kHeaders = {{
    {"highlight", Column::Highlight},
    {"book title", Column::Title},
    {"title", Column::Title},
    {"book author", Column::Author},
    {"author", Column::Author},
    {"url", Column::Url},
    {"note", Column::Note},
    {"tags", Column::Tags},
    {"document tags", Column::DocumentTags},
    {"location", Column::Location},
    {"highlighted at", Column::Date},
}};

std::optional<Column> columnNamed(const std::string& header) {
    const std::string name = lowerAscii(trimmedBlanks(header));
    if (name == "date") {
        return Column::Date;
    }
    for (const auto& [text, column] : kHeaders) {
        if (name == text) {
            return column;
        }
    }
    return std::nullopt;
}

// The column each field of a row is in.
std::map<Column, std::size_t> readHeader(const std::vector<std::string>& header) {
    std::map<Column, std::size_t> columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (const auto column = columnNamed(header[i])) {
            // emplace keeps the first match, so with both "Title" and "Book Title" in the header
            // the leftmost supplies the title.
            columns.emplace(*column, i);
        }
    }
    if (!columns.contains(Column::Highlight)) {
        throw UnreadableFile("the CSV file's header has no \"Highlight\" column");
    }
    return columns;
}

// Appends to what is there, so the two tag columns end up in one list. Blank entries are dropped:
// "a, ,b" adds a and b. Repeated tags are kept.
void addTags(std::vector<std::string>& tags, const std::string& field) {
    std::stringstream list(field);
    for (std::string tag; std::getline(list, tag, ',');) {
        if (std::string name = std::string(trimmedBlanks(tag)); !name.empty()) {
            tags.push_back(std::move(name));
        }
    }
}

std::optional<TextSpan> readLocation(const std::string& field) {
    // Twelve digits at most keep std::stoll within range, so a long number makes the location
    // absent and does not throw.
    static const std::regex pattern(R"(^\s*(\d{1,12})(?:\s*-\s*(\d{1,12}))?\s*$)");
    std::smatch m;
    if (!std::regex_match(field, m, pattern)) {
        return std::nullopt;
    }
    const std::int64_t first = std::stoll(m[1]);
    const std::int64_t last = m[2].matched ? std::stoll(m[2]) : first;
    // A span never ends before it starts: "120-125" gives 120 to 125, "120" gives 120 to 120, and
    // "120-5" also gives 120 to 120.
    return TextSpan{first, std::max(first, last)};
}

ImportRecord readRow(const std::vector<std::string>& fields, const std::map<Column, std::size_t>& columns,
                     std::size_t line, const std::string& zone) {
    const auto field = [&](Column column) -> std::string {
        const auto found = columns.find(column);
        // A column absent from the header and a row too short to reach it both read as empty, so
        // ragged rows need no special care.
        return found == columns.end() || found->second >= fields.size()
                   ? std::string()
                   : std::string(trimmedBlanks(fields[found->second]));
    };
    ImportRecord record;
    record.line = line;
    record.text = field(Column::Highlight);
    record.title = field(Column::Title);
    if (record.title.empty()) {
        record.title = field(Column::Url);
    }
    if (std::string author = field(Column::Author); !author.empty()) {
        record.author = std::move(author);
    }
    if (std::string note = field(Column::Note); !note.empty()) {
        record.note = std::move(note);
    }
    addTags(record.tags, field(Column::Tags));
    addTags(record.tags, field(Column::DocumentTags));
    record.span = readLocation(field(Column::Location));
    if (const std::string date = field(Column::Date); !date.empty()) {
        record.createdAt = readCsvDate(date, zone);
        // The row is still handed over without a time, with the problem noted; an empty date is
        // simply absent and notes nothing.
        if (!record.createdAt) {
            record.problem = "the date \"" + date.substr(0, 64) + "\" could not be read";
        }
    }
    return record;
}

} // namespace

std::optional<UtcMillis> readCsvDate(std::string_view raw, const std::string& zone) {
    static const std::regex local(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,9})?)?)?$)");
    std::string text(trimmedBlanks(raw));
    if (text.size() > 10 && text[10] == ' ') {
        text[10] = 'T';
    }
    // An offset or "Z" after the seconds names the instant; without one the time is the zone's.
    if (text.size() > 19 && text.find_first_of("+-Z", 19) != std::string::npos) {
        return parseInstant(text);
    }
    std::smatch m;
    if (!std::regex_match(text, m, local)) {
        return std::nullopt;
    }
    // Groups that did not match count as 0, so "2019-08-24" means midnight in the zone. Fractions
    // of a second are accepted but not captured.
    const auto number = [&](int group) { return m[group].matched ? std::stoi(m[group]) : 0; };
    return instantInZone({number(1), static_cast<unsigned>(number(2)), static_cast<unsigned>(number(3)),
                          number(4), number(5), number(6)},
                         zone);
}

void readHighlightCsv(std::string_view bytes, const std::string& zone, const RecordSink& each) {
    CsvRows rows(bytes);
    std::vector<std::string> fields;
    // An empty file has no header to complain about and yields no records.
    if (!rows.next(fields)) {
        return;
    }
    const auto columns = readHeader(fields);
    while (rows.next(fields)) {
        const bool blankRow = fields.size() == 1 && trimmedBlanks(fields[0]).empty();
        if (!blankRow) {
            // Rows go out before the rest of the text has been checked, so an unclosed quote
            // further down can throw after the sink has already received records.
            each(readRow(fields, columns, rows.line(), zone));
        }
    }
}

} // namespace lumiquill::server
