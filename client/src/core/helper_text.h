#pragma once

#include <QString>
#include <optional>

// Text shaping for display and form input. Lengths count UTF-16 code units.

// The text itself when it fits in maxLength; otherwise its first maxLength - 3 units and "...".
// maxLength must be at least 3.
QString truncateWithEllipsis(const QString& text, int maxLength);

// Title case for category and type names: runs of '_' and '-' become `separator` (or one blank),
// "lastWeek" splits into "last Week", every word is capitalised except a whole "AI".
// toStartCase("personal_growth", " & ") == "Personal & Growth".
QString toStartCase(const QString& text, const std::optional<QString>& separator = std::nullopt);

// One clean line: line breaks become one blank, everything but ASCII letters, digits, '_', whitespace
// and '.' is removed, and the ends are trimmed.
QString sanitizeTextToSingleLine(const QString& text);

// Where a passage came from, by the title of the window it was copied in: the title without the
// application's name at its end ("The Selfish Gene - Foliate" gives "The Selfish Gene"; " — Mozilla
// Firefox", " - Chromium" and the like go the same way). A title without such an ending stays whole.
QString sourceFromWindowTitle(const QString& title);

// An optional form field: the trimmed text, or nothing when that is empty.
std::optional<QString> fromControllerText(const QString& text);
