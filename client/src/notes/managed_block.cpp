/*
 * Finds, reads and rebuilds the text between the two marker lines as raw bytes, so whatever lies
 * outside them can be copied unchanged. An update starts with findBlock, whose offsets are later
 * used to cut the same text in withBlockContent. Between those steps entriesByBlockId takes the
 * old content apart, and blockContent joins the sorted entries again.
 */
#include "notes/managed_block.h"

#include "notes/front_matter.h"
#include "notes/highlight_markdown.h"

#include <algorithm>

namespace lumiquill::notes {
namespace {

// A line of `text` starting at `start`: its end without the line break, and where the next line starts.
struct Line {
    qsizetype start = 0;
    qsizetype contentEnd = 0;
    qsizetype next = 0;
};

// For "a\r\nb" and start 0 this gives contentEnd 1 and next 3. A last line without a break has
// next at the text's size, which ends the callers' loops.
Line lineAt(const QByteArray& text, qsizetype start) {
    qsizetype newline = text.indexOf('\n', start);
    const qsizetype next = newline < 0 ? text.size() : newline + 1;
    qsizetype contentEnd = newline < 0 ? text.size() : newline;
    if (contentEnd > start && text[contentEnd - 1] == '\r') {
        --contentEnd;
    }
    return {start, contentEnd, next};
}

bool isMarkerLine(const QByteArray& text, const Line& line, const char* marker) {
    return text.mid(line.start, line.contentEnd - line.start).trimmed() == marker;
}

} // namespace

std::optional<BlockSpan> findBlock(const QByteArray& text) {
    std::optional<BlockSpan> span;
    for (qsizetype at = 0; at < text.size();) {
        const Line line = lineAt(text, at);
        if (!span && isMarkerLine(text, line, BeginMarker)) {
            if (line.next == line.contentEnd) {
                return std::nullopt; // the marker ends the file: no end marker can follow
            }
            // The line end is cut from the marker's own line, "\n" or "\r\n". The end offset stays
            // 0 until the end marker is met.
            span = BlockSpan{line.next, 0, text.mid(line.contentEnd, line.next - line.contentEnd)};
        } else if (span && isMarkerLine(text, line, EndMarker)) {
            span->end = line.start;
            return span;
        }
        at = line.next;
    }
    return std::nullopt;
}

QByteArray newNotesFile(const SourceKey& source) {
    return frontMatter(source) + '\n' + BeginMarker + '\n' + EndMarker + '\n';
}

QHash<QString, QList<QByteArray>> entriesByBlockId(const QByteArray& content) {
    QHash<QString, QList<QByteArray>> entries;
    QList<QByteArray> pending;
    for (qsizetype at = 0; at < content.size();) {
        const Line line = lineAt(content, at);
        QByteArray bytes = content.mid(line.start, line.contentEnd - line.start);
        at = line.next;
        // Blank lines are skipped only while no entry is open. Once one is, they belong to it,
        // like the one between quote and comment.
        if (pending.isEmpty() && bytes.trimmed().isEmpty()) {
            continue; // the blank line between two highlights
        }
        const QString blockId = bytes.startsWith('>') ? QString() : blockIdAtEnd(bytes);
        pending.append(std::move(bytes));
        if (!blockId.isEmpty()) {
            // The exchange leaves `pending` empty for the next highlight. If a block id occurs
            // twice, the later lines replace the earlier ones.
            entries.insert(blockId, std::exchange(pending, {}));
        }
    }
    return entries;
}

void sortEntries(std::vector<BlockEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const BlockEntry& a, const BlockEntry& b) {
        // The id settles equal times, so the same entries give the same bytes each time and an
        // unchanged file can be recognised.
        return a.createdMicros != b.createdMicros ? a.createdMicros < b.createdMicros : a.id < b.id;
    });
}

QByteArray blockContent(const std::vector<BlockEntry>& entries, const QByteArray& lineEnd) {
    QByteArray content;
    for (const BlockEntry& entry : entries) {
        if (!content.isEmpty()) {
            content += lineEnd;
        }
        for (const QByteArray& line : entry.lines) {
            content += line;
            content += lineEnd;
        }
    }
    return content;
}

// `span` must come from findBlock on this same `text`, as its offsets are used unchecked.
QByteArray withBlockContent(const QByteArray& text, const BlockSpan& span, const QByteArray& content) {
    QByteArray result;
    result.reserve(text.size() - (span.end - span.begin) + content.size());
    result.append(text.constData(), span.begin);
    result.append(content);
    result.append(text.constData() + span.end, text.size() - span.end);
    return result;
}

} // namespace lumiquill::notes
