#pragma once

#include "core/entities.h"
#include "core/highlight_changes.h"
#include "notes/managed_block.h"
#include "notes/sync_state.h"

#include <QDir>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace lumiquill::notes {

// A highlight as the change feed reports it: its new state, or nothing when it was deleted.
using ::HighlightChange;

struct FolderWriteOutcome {
    bool ok = true;
    QString error;       // one sentence for the reader when !ok ("The folder /x is read-only.")
    QStringList notes;   // what was left alone and why, also when ok ("Left ... alone: ...")
    QStringList written; // the files written, relative to the folder, in the order written
};

// Keeps a folder of Markdown notes in step with the reader's library without touching a word the reader
// wrote. Each source has one file (named by file_names.h, "Highlights without a source.md" for the rest)
// that opens with front matter naming the source (front_matter.h) and holds the source's highlights
// between two marker lines (managed_block.h, highlight_markdown.h). Only the text between the markers is
// ever rewritten; a file whose markers the reader removed is left alone and named in the outcome's notes.
//
// The folder remembers its state in a hidden file (sync_state.h): the change-feed cursor, the account,
// each source's file and which highlight lives where, so that one change reads and writes one file. A
// file the reader renamed or moved is found again by its front matter; one the reader deleted stays
// deleted until replaceAll() is asked to write it again. Every file is written whole through a temporary
// file and only when its content changes. The state is stored last, and only when every file was
// written, so that applying the same changes again after a failure finishes the work.
class NotesFolder {
public:
    static inline const QString StateFileName = QStringLiteral(".lumiquill-sync.json");
    static inline const QString NoSourceTitle = QStringLiteral("Highlights without a source");

    explicit NotesFolder(QString folderPath);

    // Reads the state file (a folder without one is new); false with a sentence in `error` when the
    // folder is missing or unreadable or the state is damaged.
    bool load(QString* error);
    // Where the change feed continues; empty when the folder holds nothing yet.
    QString cursor() const { return state_.cursor; }
    // Whose highlights the folder holds; empty for a new folder.
    QString accountId() const { return state_.accountId; }

    // Applies changes made since cursor(), then stores `cursorAfter` and the account.
    FolderWriteOutcome applyChanges(const std::vector<HighlightChange>& changes, const QString& cursorAfter,
                                    const QString& accountId);
    // Writes the whole library: afterwards the blocks hold exactly `all` (a first sync, a cursor the
    // server no longer knows, "Rewrite all"). With `rewriteDeletedFiles`, the files the reader deleted are
    // written again.
    FolderWriteOutcome replaceAll(const std::vector<Highlight>& all, const QString& cursorAfter,
                                  const QString& accountId, bool rewriteDeletedFiles);

private:
    struct Pass;
    struct Located;
    using EntriesFor = std::function<std::vector<BlockEntry>(const QByteArray& blockContent)>;

    bool begin(const QString& accountId, Pass& pass);
    std::optional<Located> locate(int source, Pass& pass);
    const std::map<SourceKey, QString>& filesByKey(Pass& pass) const;
    QSet<QString>& takenNames(Pass& pass) const;
    bool writeSource(int source, const EntriesFor& entriesFor, Pass& pass);
    FolderWriteOutcome finish(const QString& cursorAfter, const QString& accountId, Pass& pass);
    bool writeFile(const QString& relative, const QByteArray& bytes, FolderWriteOutcome& outcome) const;

    QString path_;
    QDir dir_;
    SyncState state_;
    QByteArray storedState_;
    bool loaded_ = false;
};

} // namespace lumiquill::notes
