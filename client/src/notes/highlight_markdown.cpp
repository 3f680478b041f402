/*
 * Renders a highlight as Markdown lines and recognises the block id that closes them.
 * highlightLines writes the content as a quote, a blank line, the comment if there is one, and a
 * last line with the date, the tags and the id from blockIdOf. blockIdAtEnd is the reading side
 * and accepts the same prefix and characters, so the two must stay in step. Comment lines are
 * escaped so that text in them does not pass for such an id.
 */
#include "notes/highlight_markdown.h"

#include <QRegularExpression>
#include <QStringList>

namespace lumiquill::notes {
namespace {

const QByteArray BlockIdPrefix = QByteArrayLiteral("^lq-");

QStringList textLines(const QString& text) {
    QString normalised = text;
    // The pair "\r\n" goes first; otherwise its '\r' would become a second line break.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return normalised.split(u'\n');
}

bool isBlockIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

QString escapedCommentLine(QString line) {
    // blockIdAtEnd wants a blank or the line's start before the caret, so the inserted backslash
    // makes it reject the text.
    line.replace(QStringLiteral("^lq-"), QStringLiteral("\\^lq-"));
    const qsizetype first = line.indexOf(QRegularExpression(QStringLiteral("\\S")));
    // A leading '>' would turn the comment into a quote like the content, and a leading '<' could
    // open an HTML block.
    if (first >= 0 && (line[first] == u'>' || line[first] == u'<')) {
        line.insert(first, u'\\');
    }
    return line;
}

} // namespace

QString blockIdOf(const QString& highlightId) {
    const QByteArray utf8 = highlightId.toUtf8();
    if (!utf8.isEmpty() && std::all_of(utf8.begin(), utf8.end(), isBlockIdCharacter)) {
        return QStringLiteral("lq-") + highlightId;
    }
    // Other ids, the empty one included, are written as the hex of their UTF-8 bytes: "a_b"
    // becomes "lq-x615f62".
    return QStringLiteral("lq-x") + QString::fromLatin1(utf8.toHex());
}

// Scans backwards from the end of the line and returns the id without its caret: " ^lq-7" followed
// by '\r' gives "lq-7".
QString blockIdAtEnd(const QByteArray& line) {
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) {
        --end;
    }
    qsizetype start = end;
    while (start > 0 && isBlockIdCharacter(line[start - 1])) {
        --start;
    }
    if (start == 0 || line[start - 1] != '^') {
        return {};
    }
    const QByteArray id = line.mid(start, end - start);
    // The second test refuses a bare "^lq-" with nothing after the prefix.
    if (!id.startsWith(BlockIdPrefix.mid(1)) || id.size() == BlockIdPrefix.size() - 1) {
        return {};
    }
    const qsizetype caret = start - 1;
    if (caret > 0 && line[caret - 1] != ' ' && line[caret - 1] != '\t') {
        return {};
    }
    return QString::fromLatin1(id);
}

QString markdownTag(const QString& tag) {
    // With Unicode properties \w covers letters of any script. A whole run of other characters
    // becomes a single hyphen, so "sci fi!" turns into "sci-fi-" and finally "#sci-fi".
    static const QRegularExpression notInTag(QStringLiteral("[^\\w/-]+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    QString safe = tag;
    safe.replace(notInTag, QStringLiteral("-"));
    while (safe.startsWith(u'-')) {
        safe.remove(0, 1);
    }
    while (safe.endsWith(u'-')) {
        safe.chop(1);
    }
    return safe.isEmpty() ? QString() : u'#' + safe;
}

QList<QByteArray> highlightLines(const Highlight& highlight, const QString& id) {
    QList<QByteArray> lines;
    for (const QString& line : textLines(highlight.content)) {
        // An empty line keeps its '>' because a truly blank one would end the quote and split the
        // content in two.
        lines.append(line.isEmpty() ? QByteArrayLiteral(">") : (QStringLiteral("> ") + line).toUtf8());
    }
    // Without this blank line, Markdown would read the following text as a continuation of the
    // quote.
    lines.append(QByteArray());
    if (highlight.comment && !highlight.comment->trimmed().isEmpty()) {
        for (const QString& line : textLines(highlight.comment->trimmed())) {
            lines.append(escapedCommentLine(line).toUtf8());
        }
    }
    // Using UTC keeps the written day the same whatever the machine's time zone.
    const DateTime created = highlight.createdDate.toUtc();
    QString last = QStringLiteral("%1-%2-%3")
                       .arg(created.year(), 4, 10, QChar(u'0'))
                       .arg(created.month(), 2, 10, QChar(u'0'))
                       .arg(created.day(), 2, 10, QChar(u'0'));
    QString separator = QStringLiteral(" · ");
    for (const QString& tag : highlight.tags) {
        // A tag with no usable characters is skipped and leaves the separator unchanged, so the
        // dot still comes before the first tag written.
        if (const QString markdown = markdownTag(tag); !markdown.isEmpty()) {
            last += separator + markdown;
            separator = QStringLiteral(" ");
        }
    }
    // The id goes last, after a blank, because blockIdAtEnd looks for it only there: "2024-03-05 ·
    // #a #b ^lq-7".
    last += QStringLiteral(" ^") + blockIdOf(id);
    lines.append(last.toUtf8());
    return lines;
}

} // namespace lumiquill::notes
