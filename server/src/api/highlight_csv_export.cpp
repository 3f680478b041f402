/*
 * Streams a user's highlights as CSV, one page of rows per piece. The constructor puts the header
 * and first page into pending_; next() hands that out, then reads a further page per call until a
 * short page has set done_. after_ carries the position from one page to the next, so calls must
 * follow one another.
 */
#include "api/highlight_csv_export.h"

#include "util/date_time.h"

#include <iterator>
#include <utility>

namespace lumiquill::server {
namespace {

constexpr const char* kHeader =
    "Highlight,Book Title,Book Author,Amazon Book ID,Note,Color,Tags,Location Type,"
    "Location,Highlighted at,Document tags\r\n";
constexpr std::string_view kAuthorSeparator = " \u2014 ";

std::string csvField(std::string_view field) {
    // Besides separators, quotes and line breaks, a space at either end also forces quoting, so
    // that it survives readers that trim bare fields. Inner quotes are doubled: a"b becomes
    // "a""b".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos && !field.starts_with(' ') &&
        !field.ends_with(' ')) {
        return std::string(field);
    }
    std::string out = "\"";
    for (const char c : field) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + "\"";
}

// Title and author as the highlight was imported with them; a capture's source is its title.
std::pair<std::string, std::string> titleAndAuthor(const StoredHighlight& highlight) {
    const std::string source = highlight.source.value_or("");
    if (!highlight.bookTitle) {
        return {source, ""};
    }
    const std::string& title = *highlight.bookTitle;
    if (title.empty()) {
        return {"", source};
    }
    // The author is what follows the title and separator: title "Dune" with source "Dune — Frank
    // Herbert" gives "Frank Herbert". A source that does not start that way leaves the author
    // empty.
    const std::string prefix = title + std::string(kAuthorSeparator);
    return {title, source.starts_with(prefix) ? source.substr(prefix.size()) : ""};
}

// "2019-08-24 04:56:00+00:00", as the services write it.
std::string csvDate(UtcMillis instant) {
    std::string text = formatInstant(instant);
    // Relies on formatInstant putting a ten-character date first and a one-character zone last.
    text[10] = ' ';
    text.pop_back();
    return text + "+00:00";
}

std::string joined(const std::vector<std::string>& tags) {
    std::string out;
    for (const auto& tag : tags) {
        out += (out.empty() ? "" : ",") + tag;
    }
    return out;
}

} // namespace

std::string highlightCsvRow(const StoredHighlight& highlight) {
    const auto [title, author] = titleAndAuthor(highlight);
    std::string location;
    // A span of one place is written as "12", a longer one as "12-15".
    if (highlight.span) {
        location = std::to_string(highlight.span->first);
        if (highlight.span->last != highlight.span->first) {
            location += "-" + std::to_string(highlight.span->last);
        }
    }
    // Must stay in the order of kHeader's columns; the fixed empty strings hold the places of
    // Amazon Book ID, Color and Document tags.
    const std::string fields[] = {
        csvField(highlight.content),
        csvField(title),
        csvField(author),
        "",
        csvField(highlight.comment.value_or("")),
        "",
        csvField(joined(highlight.tags)),
        highlight.span ? "location" : "",
        location,
        csvDate(highlight.createdAt),
        "",
    };
    std::string row;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        row += (i == 0 ? "" : ",") + fields[i];
    }
    return row + "\r\n";
}

HighlightCsvExport::HighlightCsvExport(Store& store, std::string userId)
    : store_(store)
    , userId_(std::move(userId)) {
    pending_ = kHeader + page();
}

std::optional<std::string> HighlightCsvExport::next() {
    if (!pending_.empty()) {
        return std::exchange(pending_, std::string());
    }
    if (done_) {
        return std::nullopt;
    }
    return page();
}

std::string HighlightCsvExport::page() {
    const auto rows = store_.highlightsPage(userId_, after_, kPageRows);
    std::string piece;
    for (const auto& highlight : rows) {
        piece += highlightCsvRow(highlight);
    }
    // With exactly kPageRows rows left, done_ stays false and one more read finds nothing and ends
    // the walk. A full page is never empty, so back() below is valid.
    done_ = static_cast<int>(rows.size()) < kPageRows;
    if (!done_) {
        after_ = PageCursor{rows.back().createdAt, rows.back().id};
    }
    return piece;
}

} // namespace lumiquill::server
