/*
 * Renders the export document as Markdown in a single pass, appending to one string. fromJson
 * checks the outer shape, then walks the highlights and the summaries, turning each item into an
 * entity and handing it to its append helper. The helpers end their blocks with a blank line,
 * which keeps neighbouring blocks apart and is trimmed at the end of the file. Whatever goes wrong
 * while reading the lists leaves as ExportFormatError.
 */
#include "screens/settings/export_markdown.h"

#include "core/entities.h"
#include "core/helper_date.h"

#include <QStringList>

namespace {

// Quotes every line of a text, blank lines included, so a paragraph break stays inside the quote.
QString quoted(const QString& text) {
    // For example, "a", a blank line and "b" become "> a", ">" and "> b".
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = line.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + line;
    return lines.join(u'\n');
}

// A single-line value after a label: line breaks would end the list item.
QString oneLine(const QString& text) {
    // Also collapses runs of blanks and trims both ends.
    return text.simplified();
}

QString localDay(const DateTime& date) {
    return dateUTCToCalendarString(date.toLocal());
}

void appendHighlight(QString& out, const Highlight& highlight) {
    out += quoted(highlight.content) + QStringLiteral("\n\n");
    // The size before the optional lines tells whether any was written; only then is a blank line
    // needed to close the list.
    const qsizetype before = out.size();
    if (highlight.source && !highlight.source->isEmpty())
        out += QStringLiteral("- Source: ") + oneLine(*highlight.source) + u'\n';
    if (highlight.comment && !highlight.comment->isEmpty())
        out += QStringLiteral("- Comment: ") + oneLine(*highlight.comment) + u'\n';
    if (!highlight.tags.isEmpty()) {
        QStringList tags;
        // Blanks inside a tag are kept, so "art" and "deep work" give "#art #deep work".
        for (const QString& tag : highlight.tags)
            tags << u'#' + oneLine(tag);
        out += QStringLiteral("- Tags: ") + tags.join(QStringLiteral(" ")) + u'\n';
    }
    if (out.size() > before)
        out += u'\n';
}

void appendSummary(QString& out, const Summary& summary) {
    out += QStringLiteral("### ") + oneLine(summary.summaryTitle) + QStringLiteral("\n\n");
    out += QStringLiteral("- Period: ") + localDay(summary.startDate) + QStringLiteral(" to ") +
           localDay(summary.endDate) + u'\n';
    out += QStringLiteral("- Kind: ") + summary.summarizationType + u'\n';
    out += QStringLiteral("- Highlights cited: ") + QString::number(summary.highlightIds.size()) +
           QStringLiteral("\n\n");
    out += summary.summaryText.trimmed() + QStringLiteral("\n\n");
}

// A missing or null list counts as empty; any other kind that is not an array throws. The result
// refers into the document or to the shared empty array, so the document must outlive it.
const Json& arrayAt(const Json& document, const char* key) {
    static const Json empty = Json::array();
    const auto found = document.find(key);
    if (found == document.end() || found->is_null())
        return empty;
    if (!found->is_array())
        throw ExportFormatError(std::string("\"") + key + "\" is not a list");
    return *found;
}

} // namespace

QString ExportMarkdown::fromJson(const QByteArray& exportJson) {
    // With exceptions switched off, malformed input yields a discarded value, which is not an
    // object either, so the next check covers both cases.
    const Json document = Json::parse(exportJson.cbegin(), exportJson.cend(), nullptr, false);
    if (!document.is_object())
        throw ExportFormatError("the export is not a JSON object");
    QString out = QStringLiteral("# Lumiquill export\n\n");
    // The time is copied as the server wrote it, without conversion to local time, and left out if
    // it is not a string.
    if (const auto at = document.find("exportedAt"); at != document.end() && at->is_string())
        out += QStringLiteral("Exported on ") + QString::fromStdString(at->get<std::string>()) +
               QStringLiteral(".\n\n");
    try {
        const Json& highlights = arrayAt(document, "highlights");
        out += QStringLiteral("## Highlights\n\n");
        if (highlights.empty())
            out += QStringLiteral("No highlights.\n\n");
        // Holds the day of the last heading. A heading is written only when the day changes, so
        // grouping relies on the list's order: days 2, 2, 1 give two headings, but 2, 1, 2 would
        // give three.
        QString day;
        for (const Json& item : highlights) {
            const Highlight highlight = Highlight::fromResponseJSON(item);
            const QString itsDay = localDay(highlight.createdDate);
            if (itsDay != day) {
                day = itsDay;
                out += QStringLiteral("### ") + day + QStringLiteral("\n\n");
            }
            appendHighlight(out, highlight);
        }
        const Json& summaries = arrayAt(document, "summaries");
        out += QStringLiteral("## Summaries\n\n");
        if (summaries.empty())
            out += QStringLiteral("No summaries.\n\n");
        for (const Json& item : summaries)
            appendSummary(out, Summary::fromResponseJSON(item));
    } catch (const ExportFormatError&) {
        throw;
    } catch (const std::exception& e) {
        // Errors from reading an item are rewrapped because DataExport::save catches only
        // ExportFormatError.
        throw ExportFormatError(e.what());
    }
    // Drops one line break at a time until a single one is left.
    while (out.endsWith(QStringLiteral("\n\n")))
        out.chop(1);
    return out;
}
