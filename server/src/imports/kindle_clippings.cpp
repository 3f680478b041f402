/*
 * Splits the file into lines, gathers them until a separator line, and has readRecord turn each
 * group into one ImportRecord for the sink. The first line of a group is the book, the second the
 * metadata, and the rest the text. The gathered lines are views into the input, so nothing is
 * copied until a record is built. A group that cannot be understood still goes to the sink, marked
 * as such, so one bad record does not stop the file.
 */
#include "imports/kindle_clippings.h"

#include "imports/kindle_metadata.h"
#include "imports/plain_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lumiquill::server {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kSeparator = "==========";
constexpr std::string_view kClippingLimit = "<You have reached the clipping limit";
constexpr std::array<std::string_view, 8> kFileExtensions = {".pdf",  ".epub", ".mobi", ".azw",
                                                             ".azw3", ".txt",  ".doc",  ".docx"};

std::string_view withoutByteOrderMarks(std::string_view line) {
    while (line.starts_with(kByteOrderMark)) {
        line.remove_prefix(kByteOrderMark.size());
    }
    return line;
}

bool isFileName(std::string_view title) {
    std::string lower(title);
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (const std::string_view extension : kFileExtensions) {
        if (std::string_view(lower).ends_with(extension)) {
            return true;
        }
    }
    return false;
}

// The text lines after the metadata line and the blank line, joined with LF.
std::string textOf(const std::vector<std::string_view>& lines) {
    std::string text;
    // Index 2 is normally the blank line; it is joined in and trimmed away afterwards. A record
    // lacking that blank line therefore keeps its first line of text.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        text += i > 2 ? "\n" : "";
        text += lines[i];
    }
    return std::string(trimmedBlanks(text));
}

ImportRecord readRecord(const std::vector<std::string_view>& lines, std::size_t line,
                        const std::string& zone) {
    ImportRecord record;
    record.line = line;
    // A record of one line has no second entry to read, so it gets an empty view and fails the
    // test for the leading "-".
    const std::string_view metadataLine = lines.size() < 2 ? std::string_view() : trimmedBlanks(lines[1]);
    if (!metadataLine.starts_with("-")) {
        record.kind = RecordKind::Unreadable;
        record.problem = "the record has no metadata line";
        return record;
    }
    BookLine book = readBookLine(lines[0]);
    record.title = std::move(book.title);
    record.author = std::move(book.author);
    const KindleMetadata metadata = readKindleMetadata(metadataLine);
    record.span = metadata.span;
    // An unknown kind is treated as a highlight so that its text is not lost; the problem set
    // below tells that this was assumed.
    record.kind = metadata.kind.value_or(RecordKind::Highlight);
    record.text = textOf(lines);
    if (metadata.added) {
        record.createdAt = instantInZone(*metadata.added, zone);
    }
    if (!metadata.kind || !record.createdAt) {
        record.problem = "the metadata line is in a form or language not known: " +
                         std::string(metadataLine.substr(0, 200));
    }
    // Comes after the kind from the metadata line so that it overrides it.
    if (record.text.starts_with(kClippingLimit)) {
        record.kind = RecordKind::ClippingLimit;
    }
    return record;
}

} // namespace

BookLine readBookLine(std::string_view raw) {
    const std::string_view line = trimmedBlanks(withoutByteOrderMarks(raw));
    if (!line.ends_with(")") || isFileName(line)) {
        return {std::string(line), std::nullopt};
    }
    int depth = 0;
    // Scans backwards to the bracket that matches the final one, so nested brackets stay in the
    // author. In "Title (Vol. 1) (Author (ed.))" the depth goes 1, 2, 1, 0 and stops before
    // "Author", leaving "Title (Vol. 1)" as the title.
    for (std::size_t i = line.size(); i-- > 0;) {
        depth += line[i] == ')' ? 1 : line[i] == '(' ? -1 : 0;
        if (depth == 0) {
            const std::string_view title = trimmedBlanks(line.substr(0, i));
            // Subtracting 2 leaves out both brackets: in "Ab (Cd)" the size is 7 and i is 3, so 2
            // characters are taken from position 4.
            const std::string_view author = trimmedBlanks(line.substr(i + 1, line.size() - i - 2));
            // "(Author)" alone would leave no title, so the whole line becomes the title instead.
            if (title.empty() || author.empty()) {
                break;
            }
            return {std::string(title), std::string(author)};
        }
    }
    return {std::string(line), std::nullopt};
}

void readKindleClippings(std::string_view bytes, const std::string& zone, const RecordSink& each) {
    std::vector<std::string_view> lines; // of the record being read
    std::size_t recordLine = 0;
    std::size_t lineNumber = 0;
    // Called at each separator and once after the loop, so a last record without a closing
    // separator is still delivered. With nothing gathered, as between two separators in a row, it
    // hands over no record.
    const auto finish = [&] {
        if (!lines.empty()) {
            each(readRecord(lines, recordLine, zone));
        }
        lines.clear();
    };
    for (std::size_t start = 0; start < bytes.size();) {
        // For a last line without a line break, find gives npos and min turns it into the end of
        // the input; start then lies past the end and the loop stops.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Marks can stand before any line, not just the first. Left in place, they would keep a
        // separator from matching and a blank line from counting as blank.
        line = withoutByteOrderMarks(line);
        if (trimmedBlanks(line) == kSeparator) {
            finish();
            continue;
        }
        // Blank lines before a record's title line belong to no record.
        if (lines.empty() && trimmedBlanks(line).empty()) {
            continue;
        }
        if (lines.empty()) {
            // lineNumber counts separators and skipped blank lines too, so this is the title
            // line's true position in the file.
            recordLine = lineNumber;
        }
        lines.push_back(line);
    }
    finish();
}

} // namespace lumiquill::server
