#pragma once

#include "core/entities.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace lumiquill::notes {

// One highlight as Markdown, the way a notes file shows it:
//
//   > The first line of the passage,
//   >
//   > and a line after a blank one.
//
//   The reader's comment, line by line.
//   2024-03-05 · #evolution #selfish-gene ^lq-3f1c0a9e-...
//
// The passage is a quote (every line "> ", blank lines ">"). The comment follows after a blank line,
// and the last line holds the creation day (UTC), the tags and the block id that notes link to
// ([[The Selfish Gene#^lq-...]]). The block id line is how the block is read back, so nothing else may
// end that way: the quote's lines start with ">", and a comment's "^lq-" is written "\^lq-" (Markdown
// shows it unchanged). A comment line starting with ">" or "<" gets a backslash too, so that it can
// neither join the quote nor pass for a marker of the block.

// The block id of a highlight, without "^": "lq-" and its id when that is letters, digits and dashes
// (as the server's ids are), else "lq-x" and the id's UTF-8 bytes in hexadecimal.
QString blockIdOf(const QString& highlightId);

// The block id a line ends with (after a blank, or alone on the line), or an empty text.
QString blockIdAtEnd(const QByteArray& line);

// A tag as Markdown: "#" and the tag with every run of characters a tag may not hold made one "-".
QString markdownTag(const QString& tag);

// The lines of `highlight`, without line ends; its id is `id`.
QList<QByteArray> highlightLines(const Highlight& highlight, const QString& id);

} // namespace lumiquill::notes
