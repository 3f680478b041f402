#pragma once

#include <QSet>
#include <QString>

namespace lumiquill::notes {

// File names that Linux, Windows and macOS all accept, made from a title that may hold anything. The
// folder travels between machines, so the strictest rules of the three apply everywhere: no / \ : * ? " < >
// |, no control characters, no leading or trailing dots or blanks, none of Windows' device names (CON,
// NUL, COM1 ...) before the first dot, and a stem short enough that " (99).md" still fits the 255 bytes a
// name may take. A title never yields a path separator or "..", so no title can lead out of the folder.

// The longest stem in UTF-8 bytes; a longer one is cut between characters.
inline constexpr int MaxStemBytes = 200;

// `title` as a file name without its extension; "Untitled" when nothing of it remains.
QString safeFileStem(const QString& title);

// The form two names are compared in: the file systems of Windows and macOS ignore case.
QString fileNameKey(const QString& name);

// "<stem>.md", or "<stem> (2).md", "<stem> (3).md" ..., the first whose fileNameKey() is not in `taken`.
QString uniqueFileName(const QString& stem, const QSet<QString>& taken);

} // namespace lumiquill::notes
