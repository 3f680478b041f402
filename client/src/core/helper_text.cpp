/*
 * Shapes strings for titles, labels and form fields. Each function works on its own copy and keeps
 * no state between calls apart from its compiled patterns, which are static so that they are built
 * once. In toStartCase() and sanitizeTextToSingleLine() the order of the replacements decides the
 * result.
 */
#include "core/helper_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Whitespace as regular expressions in the product's original runtime see it (Unicode blanks and line
// separators, not only ASCII ones).
const QString kWhitespaceClass = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r "
    "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

QString capitalised(const QString& piece) {
    // Only the exact "AI" is spared; "ai" becomes "Ai". Empty pieces arise when the split text
    // begins or ends with whitespace.
    if (piece.isEmpty() || piece == QLatin1String("AI"))
        return piece;
    return piece.left(1).toUpper() + piece.mid(1).toLower();
}

} // namespace

QString truncateWithEllipsis(const QString& text, int maxLength) {
    Q_ASSERT(maxLength >= 3);
    if (text.size() <= maxLength)
        return text;
    // The dots count towards the limit: with maxLength 8, "abcdefghij" becomes "abcde...".
    return text.left(maxLength - 3) + QStringLiteral("...");
}

QString toStartCase(const QString& text, const std::optional<QString>& separator) {
    static const QRegularExpression dashes(QStringLiteral("[_-]+"));
    static const QRegularExpression camelHump(QStringLiteral("([a-z0-9])([A-Z])"));
    static const QRegularExpression whitespace(u'[' + kWhitespaceClass + QStringLiteral("]+"));

    QString spaced = text;
    // Separators go in before the split, so one with blanks around it, such as " & ", becomes a
    // word of its own. "lastWeek_AI" turns into "lastWeek AI", then "last Week AI", and ends as
    // "Last Week AI".
    spaced.replace(dashes, separator.value_or(QStringLiteral(" ")));
    spaced.replace(camelHump, QStringLiteral("\\1 \\2"));
    QStringList pieces = spaced.split(whitespace);
    for (QString& piece : pieces)
        piece = capitalised(piece);
    return pieces.join(u' ').trimmed();
}

QString sourceFromWindowTitle(const QString& title) {
    // Window managers and programs put the application's name last, after a dash or a bar between blanks.
    static const QRegularExpression ending(QStringLiteral("\\s+[-\u2013\u2014|]\\s+[^-\u2013\u2014|]+$"));
    const QString trimmed = title.trimmed();
    const QRegularExpressionMatch match = ending.match(trimmed);
    // The last part of the pattern admits no dash or bar, so just the final ending is cut: "A - B
    // - C" gives "A - B". For the same reason an application name with a hyphen in it leaves the
    // title whole.
    if (!match.hasMatch() || match.capturedStart() == 0)
        return trimmed;
    return trimmed.left(match.capturedStart()).trimmed();
}

QString sanitizeTextToSingleLine(const QString& text) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r]+"));
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9_.") + kWhitespaceClass + u']');
    QString line = text;
    // Breaks must turn into blanks before the removal, which lets line breaks through as
    // whitespace. Blanks around a removed character both stay: "a & b" keeps two between the
    // letters.
    line.replace(lineBreaks, QStringLiteral(" "));
    line.remove(disallowed);
    return line.trimmed();
}

std::optional<QString> fromControllerText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}
