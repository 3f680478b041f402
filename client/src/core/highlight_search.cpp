/*
 * Decodes search results from the outside in: the page reads its hits, each hit its highlight and
 * snippet, and the snippet its text and marks. Wrong types throw EntityTypeError and end the whole
 * page. Some gaps are accepted instead: a null snippet, null marks, a mark that does not fit its
 * text, and a null or empty cursor.
 */
#include "core/highlight_search.h"

#include <QStringList>
#include <string>

namespace {

QList<TextMark> marksWithin(const Json& marks, qsizetype textLength) {
    // Null means nothing to mark, which is not an error; other values that are not arrays are.
    if (marks.is_null()) {
        return {};
    }
    if (!marks.is_array()) {
        throw EntityTypeError("marks", "\"marks\": expected an array of [start, length] pairs");
    }
    QList<TextMark> result;
    for (const Json& mark : marks) {
        // The order matters: the size and the two elements may be looked at only once the mark is
        // known to be an array, and of two elements.
        if (!mark.is_array() || mark.size() != 2 || !mark[0].is_number_integer() ||
            !mark[1].is_number_integer())
            throw EntityTypeError("marks", "\"marks\": expected [start, length] pairs of integers");
        const qint64 start = mark[0].get<qint64>();
        // The end may touch the end of the text. In a text of 10 units [7, 3] is kept, while [8,
        // 3] would reach 11 and is left out; the other marks still count.
        const qint64 length = mark[1].get<qint64>();
        // A mark the text cannot hold is a server fault the reader should not paint over.
        if (start < 0 || length <= 0 || start + length > textLength) {
            continue;
        }
        result << TextMark{int(start), int(length)};
    }
    return result;
}

} // namespace

HighlightSnippet HighlightSnippet::fromResponseJSON(const Json& json) {
    const Json& text = jsonMember(json, "text");
    if (!text.is_string()) {
        throw EntityTypeError("text", "\"snippet.text\": expected a string");
    }
    HighlightSnippet snippet{QString::fromStdString(text.get_ref<const std::string&>()), {}};
    // The text is converted first because marks are measured against its length in UTF-16 units,
    // not in the UTF-8 bytes of the JSON: "é" counts as one, a character outside the basic plane
    // as two.
    snippet.marks = marksWithin(jsonMember(json, "marks"), snippet.text.size());
    return snippet;
}

HighlightSearchHit HighlightSearchHit::fromResponseJSON(const Json& json) {
    // The hit is a highlight object with a "snippet" member added, so the same JSON is read for
    // both.
    Highlight highlight = Highlight::fromResponseJSON(json);
    const Json& snippet = jsonMember(json, "snippet");
    // Without a snippet the passage itself stands in, unmarked.
    if (snippet.is_null()) {
        // The highlight is copied here, not moved: braces are evaluated from left to right, so a
        // move could take the content away before the snippet reads it. The return below no longer
        // needs it and can move.
        return {highlight, {highlight.content, {}}};
    }
    return {std::move(highlight), HighlightSnippet::fromResponseJSON(snippet)};
}

HighlightSearchPage HighlightSearchPage::fromResponseJSON(const Json& json) {
    const Json& highlights = jsonMember(json, "highlights");
    if (!highlights.is_array()) {
        throw EntityTypeError("highlights", "\"highlights\": expected an array");
    }
    HighlightSearchPage page;
    for (const Json& item : highlights) {
        page.hits << HighlightSearchHit::fromResponseJSON(item);
    }
    const Json& cursor = jsonMember(json, "nextCursor");
    // An empty string counts as no further page, just like null, and leaves nextCursor unset. The
    // branch after this one must therefore let strings pass and throw only for other types.
    if (cursor.is_string() && !cursor.get_ref<const std::string&>().empty()) {
        page.nextCursor = QString::fromStdString(cursor.get_ref<const std::string&>());
    } else if (!cursor.is_null() && !cursor.is_string()) {
        throw EntityTypeError("nextCursor", "\"nextCursor\": expected a string or null");
    }
    return page;
}

QString HighlightSearchPage::toString() const {
    QStringList texts;
    for (const HighlightSearchHit& hit : hits) {
        QStringList marks;
        for (const TextMark& mark : hit.snippet.marks) {
            // Written as start+length: a mark of 7 units from position 4 reads "4+7".
            marks << QStringLiteral("%1+%2").arg(mark.start).arg(mark.length);
        }
        // The texts go in through one arg() call, which fills all places in a single pass. With
        // chained calls a "%2" inside a highlight or snippet would be taken for a place to fill.
        texts << QStringLiteral("%1 snippet \"%2\" marks [%3]")
                     .arg(hit.highlight.toString(), hit.snippet.text, marks.join(QStringLiteral(", ")));
    }
    return QStringLiteral("HighlightSearchPage{hits: [%1], nextCursor: %2}")
        .arg(texts.join(QStringLiteral(", ")), nextCursor.value_or(QStringLiteral("null")));
}
