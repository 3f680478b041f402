#pragma once

#include "notes/source_key.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace lumiquill::notes {

// The part of a notes file this program owns: the lines between "<!-- lumiquill:begin -->" and
// "<!-- lumiquill:end -->" (each alone on its line). Everything outside them is the reader's and is
// kept byte for byte; inside them the file mirrors the library. The block holds the highlights one
// after another, oldest first, one blank line between them, each ending with its block id line (see
// highlight_markdown.h); its lines end as the begin marker's line does, so a CRLF file stays CRLF.

inline constexpr char BeginMarker[] = "<!-- lumiquill:begin -->";
inline constexpr char EndMarker[] = "<!-- lumiquill:end -->";

// Where the block's content lies in a file: [begin, end), between the two marker lines.
struct BlockSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray lineEnd;
};

// The first begin marker and the first end marker after it; nothing when either is missing.
std::optional<BlockSpan> findBlock(const QByteArray& text);

// A new file: its front matter, a blank line and an empty block.
QByteArray newNotesFile(const SourceKey& source);

// One highlight in the block: what orders it (creation time, then id) and its lines without line ends.
struct BlockEntry {
    qint64 createdMicros = 0;
    QString id;
    QList<QByteArray> lines;
};

// The lines of each highlight in a block's content, by block id. Lines that belong to no highlight are
// left out: the block is rewritten from the library.
QHash<QString, QList<QByteArray>> entriesByBlockId(const QByteArray& content);

// The block's content for `entries` in their order (oldest first), each line ending with `lineEnd`.
QByteArray blockContent(const std::vector<BlockEntry>& entries, const QByteArray& lineEnd);

// Sorts `entries` oldest first, by id within the same instant.
void sortEntries(std::vector<BlockEntry>& entries);

// `text` with the block's content put in place of `span`'s.
QByteArray withBlockContent(const QByteArray& text, const BlockSpan& span, const QByteArray& content);

} // namespace lumiquill::notes
