/*
 * Brings the files of a folder in line with a set of changes or a whole library. Both entry points
 * copy the stored state into a Pass, work out which highlights each source holds, and hand each
 * source to writeSource with a function that supplies its entries. That step locates the file,
 * swaps the block's content and writes the file if it differs. finish() then stores the new state;
 * a pass that fails earlier returns without touching `state_`, so the next call starts from the
 * old one.
 */
#include "notes/notes_folder.h"

#include "notes/file_names.h"
#include "notes/front_matter.h"
#include "notes/highlight_markdown.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <utility>

namespace lumiquill::notes {
namespace {

// Enough of a file to hold its front matter.
constexpr qint64 FrontMatterBytes = 8192;

} // namespace

// One applyChanges() or replaceAll(): the state it builds (stored only when every file is written) and
// what it learnt of the folder on the way.
struct NotesFolder::Pass {
    enum class Deleted { Skip, Rewrite };
    enum class Existing { Ignore, Adopt }; // whether a new source takes a file the folder already has

    Deleted deleted = Deleted::Skip;
    Existing existing = Existing::Ignore;
    SyncState next;
    FolderWriteOutcome outcome;
    // This and `taken` are filled on first use and kept for the rest of the pass, so the folder
    // tree is scanned at most once per pass, and not at all when every file is where the state
    // says.
    std::optional<std::map<SourceKey, QString>> filesByKey;
    std::optional<QSet<QString>> taken;
};

// `file` is relative to the folder. `exists` tells writeSource whether to read the file or to
// start from a new one's text.
struct NotesFolder::Located {
    QString file;
    bool exists = false;
};

// `path_` is declared before `dir_` and so is initialised first; `dir_` reads it after the move.
// Swapping the two declarations would build `dir_` from an empty path.
NotesFolder::NotesFolder(QString folderPath)
    : path_(std::move(folderPath))
    , dir_(path_) {}

bool NotesFolder::load(QString* error) {
    const auto fail = [&](const QString& sentence) {
        if (error) {
            *error = sentence;
        }
        return false;
    };
    // Reset first, so that after a failed load begin() tries again instead of working from an old
    // state.
    loaded_ = false;
    const QFileInfo folder(path_);
    if (!folder.exists()) {
        return fail(QStringLiteral("The folder %1 does not exist.").arg(path_));
    }
    // On Unix a folder needs the execute permission before files in it can be opened, so reading
    // permission alone is not enough.
    if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable()) {
        return fail(QStringLiteral("The folder %1 cannot be read.").arg(path_));
    }
    const QString statePath = dir_.filePath(StateFileName);
    const QFileInfo stateInfo(statePath);
    SyncState state;
    QByteArray stored;
    if (stateInfo.exists()) {
        QFile file(statePath);
        if (!stateInfo.isFile() || !file.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("The sync file %1 cannot be read.").arg(statePath));
        }
        stored = file.readAll();
        switch (SyncState::read(stored, &state)) {
        case SyncState::ReadResult::Read:
            break;
        case SyncState::ReadResult::Damaged:
            return fail(
                QStringLiteral("The sync file %1 is damaged: remove it and write the whole library again.")
                    .arg(statePath));
        case SyncState::ReadResult::Newer:
            return fail(QStringLiteral("The sync file %1 was written by a newer version of Lumiquill.")
                            .arg(statePath));
        }
    }
    // The members are replaced only here, after every check has passed. The raw bytes are kept for
    // finish() to compare with; they stay empty when there was no state file.
    state_ = std::move(state);
    storedState_ = std::move(stored);
    loaded_ = true;
    return true;
}

FolderWriteOutcome NotesFolder::applyChanges(const std::vector<HighlightChange>& changes,
                                             const QString& cursorAfter, const QString& accountId) {
    Pass pass;
    if (!begin(accountId, pass)) {
        return pass.outcome;
    }
    // The sources whose blocks change, each with the highlights it gains or whose text changes; the last
    // change of a highlight wins. What a block loses follows from `pass.next.highlights`.
    std::map<int, QHash<QString, const Highlight*>> touched;
    for (const HighlightChange& change : changes) {
        if (const auto old = pass.next.highlights.constFind(change.id); old != pass.next.highlights.cend()) {
            // Indexing creates the old source's entry even if nothing is left in it, and that
            // marks its file for rewriting. If a highlight moves from source 0 to source 2,
            // touched[0] exists without it and touched[2] holds it; file 0 then loses it because
            // `pass.next.highlights` now says 2.
            touched[old->source].remove(change.id);
        }
        if (!change.highlight) {
            pass.next.highlights.remove(change.id);
            continue;
        }
        const SourceKey key = sourceKeyOf(*change.highlight);
        int source = pass.next.sourceNumber(key);
        if (source < 0) {
            source = pass.next.addSource(key);
        }
        // Points into the caller's `changes`, which stays alive until the blocks are written
        // further down in this call.
        touched[source].insert(change.id, &*change.highlight);
        pass.next.highlights.insert(change.id,
                                    {source, change.highlight->createdDate.microsecondsSinceEpoch()});
    }
    for (const auto& [source, changed] : touched) {
        // The structured bindings are captured under their own names because C++17 lambdas cannot
        // capture them directly.
        const auto entriesFor = [&, source = source, &changed = changed](const QByteArray& content) {
            const QHash<QString, QList<QByteArray>> present = entriesByBlockId(content);
            std::vector<BlockEntry> entries;
            for (auto it = pass.next.highlights.cbegin(); it != pass.next.highlights.cend(); ++it) {
                if (it->source != source) {
                    continue;
                }
                // A changed highlight is rendered anew. For the others this call has no text, only
                // their time and source from the state, so their lines are carried over from the
                // file as they stand.
                if (const Highlight* highlight = changed.value(it.key())) {
                    entries.push_back({it->createdMicros, it.key(), highlightLines(*highlight, it.key())});
                } else if (const auto lines = present.constFind(blockIdOf(it.key()));
                           lines != present.cend()) {
                    entries.push_back({it->createdMicros, it.key(), *lines});
                }
            }
            return entries;
        };
        if (!writeSource(source, entriesFor, pass)) {
            return pass.outcome;
        }
    }
    return finish(cursorAfter, accountId, pass);
}

FolderWriteOutcome NotesFolder::replaceAll(const std::vector<Highlight>& all, const QString& cursorAfter,
                                           const QString& accountId, bool rewriteDeletedFiles) {
    Pass pass;
    pass.deleted = rewriteDeletedFiles ? Pass::Deleted::Rewrite : Pass::Deleted::Skip;
    pass.existing = Pass::Existing::Adopt;
    if (!begin(accountId, pass)) {
        return pass.outcome;
    }
    // Only the highlights are forgotten. The sources stay with their numbers and files, so a known
    // source keeps its file.
    pass.next.highlights.clear();
    QHash<QString, const Highlight*> byId;
    byId.reserve(qsizetype(all.size()));
    for (const Highlight& highlight : all) {
        if (highlight.id && !highlight.id->isEmpty()) {
            // Inserting again replaces the pointer, so the last highlight with a given id wins.
            // With one id at positions 0 and 3, the map points at 3, and the address comparison in
            // the next loop skips 0. Highlights with a missing or empty id never get in and are
            // skipped there too.
            byId.insert(*highlight.id, &highlight);
        }
    }
    // In the library's order, so that of two sources with one file name the first keeps it plain.
    std::vector<std::vector<BlockEntry>> bySource(pass.next.sources.size());
    for (const Highlight& highlight : all) {
        if (!highlight.id || byId.value(*highlight.id) != &highlight) {
            continue;
        }
        const SourceKey key = sourceKeyOf(highlight);
        int source = pass.next.sourceNumber(key);
        if (source < 0) {
            source = pass.next.addSource(key);
            // `bySource` is indexed by source number, so it has to grow together with
            // `pass.next.sources`.
            bySource.emplace_back();
        }
        const qint64 created = highlight.createdDate.microsecondsSinceEpoch();
        pass.next.highlights.insert(*highlight.id, {source, created});
        bySource[size_t(source)].push_back(
            {created, *highlight.id, highlightLines(highlight, *highlight.id)});
    }
    for (int source = 0; source < int(bySource.size()); ++source) {
        // A source with neither highlights nor a file is passed over before locate() would give it
        // a name. One that has a file goes on even without highlights, so that its block is
        // emptied.
        if (bySource[size_t(source)].empty() && pass.next.sources[size_t(source)].file.isEmpty()) {
            continue;
        }
        // The old content is ignored, since the lines of every highlight were rendered above.
        if (!writeSource(
                source, [&](const QByteArray&) { return bySource[size_t(source)]; }, pass)) {
            return pass.outcome;
        }
    }
    return finish(cursorAfter, accountId, pass);
}

bool NotesFolder::begin(const QString& accountId, Pass& pass) {
    if (!loaded_ && !load(&pass.outcome.error)) {
        pass.outcome.ok = false;
        return false;
    }
    // An empty account in the state means the folder is not bound yet; finish() binds it to this
    // one.
    if (!state_.accountId.isEmpty() && state_.accountId != accountId) {
        pass.outcome.ok = false;
        pass.outcome.error = QStringLiteral("This folder holds another account's highlights.");
        return false;
    }
    // load() may have run long before this call, so the folder is checked again.
    if (!dir_.exists()) {
        pass.outcome.ok = false;
        pass.outcome.error = QStringLiteral("The folder %1 does not exist.").arg(path_);
        return false;
    }
    pass.next = state_;
    return true;
}

// Decides which file a source is written to and records it in the pass's state. The recorded path
// comes first, then a file whose front matter names the source, then the old name if it may be
// reused, and last a fresh name. No result means that the reader deleted the file and it is to
// stay deleted.
std::optional<NotesFolder::Located> NotesFolder::locate(int source, Pass& pass) {
    SyncState::SourceFile& entry = pass.next.sources[size_t(source)];
    if (!entry.file.isEmpty()) {
        if (QFileInfo(dir_.filePath(entry.file)).isFile()) {
            entry.deleted = false;
            return Located{entry.file, true};
        }
        // Renamed or moved by the reader: the front matter says which file it is now.
        if (const auto found = filesByKey(pass).find(entry.source); found != filesByKey(pass).end()) {
            entry.file = found->second;
            entry.deleted = false;
            return Located{entry.file, true};
        }
        if (pass.deleted == Pass::Deleted::Skip) {
            entry.deleted = true;
            return std::nullopt;
        }
        // Written again where it was, unless that name went to another file since.
        const bool free = !entry.file.contains(u'/') && QFileInfo(dir_.filePath(entry.file)).dir().exists() &&
                          !QFileInfo::exists(dir_.filePath(entry.file));
        entry.deleted = false;
        // A path with a slash never counts as free. A file last seen at "Books/A.md" therefore
        // gets a fresh name in the top folder below, as does one whose old name is in use.
        if (free) {
            return Located{entry.file, false};
        }
    } else if (pass.existing == Pass::Existing::Adopt) {
        // A folder synced before whose state was lost, or a file the reader kept from an earlier sync.
        if (const auto found = filesByKey(pass).find(entry.source); found != filesByKey(pass).end()) {
            entry.file = found->second;
            return Located{entry.file, true};
        }
    }
    const QString stem = safeFileStem(entry.source.value_or(NoSourceTitle));
    entry.file = uniqueFileName(stem, takenNames(pass));
    // The set was built before this name was chosen, so the name is added by hand. Otherwise two
    // new sources with the same title could be given one file in the same pass.
    takenNames(pass).insert(fileNameKey(entry.file));
    return Located{entry.file, false};
}

const std::map<SourceKey, QString>& NotesFolder::filesByKey(Pass& pass) const {
    if (pass.filesByKey) {
        return *pass.filesByKey;
    }
    // Hidden folders (.git, .obsidian, .trash) are not the reader's notes; links are not followed out.
    QStringList files;
    QDirIterator it(path_, {QStringLiteral("*.md")}, QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(dir_.relativeFilePath(it.next()));
    }
    // The directory iterator promises no order. Sorting, together with emplace() keeping the first
    // entry, makes the choice repeatable: if "A.md" and "B.md" carry the same key, "A.md" is
    // taken.
    files.sort();
    std::map<SourceKey, QString> found;
    for (const QString& relative : std::as_const(files)) {
        QFile file(dir_.filePath(relative));
        // A file that cannot be opened is passed over, so one unreadable note does not stop the
        // sync.
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        if (const std::optional<SourceKey> key = readSourceKey(file.read(FrontMatterBytes))) {
            found.emplace(*key, relative);
        }
    }
    return *(pass.filesByKey = std::move(found));
}

QSet<QString>& NotesFolder::takenNames(Pass& pass) const {
    if (!pass.taken) {
        QSet<QString> taken;
        // Folders, hidden and system entries count as well, since a new file cannot share a name
        // with any of them.
        const QDir::Filters everything =
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : dir_.entryList(everything)) {
            taken.insert(fileNameKey(name));
        }
        // Names in the state are reserved even when their file is gone, so that a deleted note's
        // name is not handed to another source.
        for (const SyncState::SourceFile& source : pass.next.sources) {
            taken.insert(fileNameKey(source.file));
        }
        pass.taken = std::move(taken);
    }
    return *pass.taken;
}

// Returns false only when a file cannot be read or written, which ends the pass. A deleted file,
// missing markers or unchanged content return true, and the caller goes on with the next source.
bool NotesFolder::writeSource(int source, const EntriesFor& entriesFor, Pass& pass) {
    const std::optional<Located> located = locate(source, pass);
    if (!located) {
        return true;
    }
    QByteArray text;
    if (located->exists) {
        QFile file(dir_.filePath(located->file));
        if (!file.open(QIODevice::ReadOnly)) {
            pass.outcome.ok = false;
            pass.outcome.error = QStringLiteral("The file %1 cannot be read.").arg(file.fileName());
            return false;
        }
        text = file.readAll();
    } else {
        text = newNotesFile(pass.next.sources[size_t(source)].source);
    }
    const std::optional<BlockSpan> span = findBlock(text);
    if (!span) {
        pass.outcome.notes.append(
            QStringLiteral("Left %1 alone: the lines that mark its highlights are gone.").arg(located->file));
        return true;
    }
    std::vector<BlockEntry> entries = entriesFor(text.mid(span->begin, span->end - span->begin));
    if (!located->exists && entries.empty()) {
        return true; // no file only to hold nothing
    }
    sortEntries(entries);
    const QByteArray updated = withBlockContent(text, *span, blockContent(entries, span->lineEnd));
    // Comparing whole texts keeps an unchanged file from being written again and from appearing in
    // `written`.
    if (located->exists && updated == text) {
        return true;
    }
    if (!writeFile(located->file, updated, pass.outcome)) {
        return false;
    }
    pass.outcome.written.append(located->file);
    return true;
}

// Runs after all sources have been written. If the state file cannot be stored, `state_` and its
// cursor stay as they were, while the outcome still lists the notes already written.
FolderWriteOutcome NotesFolder::finish(const QString& cursorAfter, const QString& accountId, Pass& pass) {
    pass.next.cursor = cursorAfter;
    pass.next.accountId = accountId;
    const QByteArray json = pass.next.toJson();
    // Skips the write when the state would be stored with the very same bytes.
    if (json != storedState_ && !writeFile(StateFileName, json, pass.outcome)) {
        return std::move(pass.outcome);
    }
    state_ = std::move(pass.next);
    storedState_ = json;
    return std::move(pass.outcome);
}

bool NotesFolder::writeFile(const QString& relative, const QByteArray& bytes,
                            FolderWriteOutcome& outcome) const {
    const QString path = dir_.filePath(relative);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place of the target in commit(). If any
    // of the three steps fails, the old file remains as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        return true;
    }
    const QString folder = QFileInfo(path).absolutePath();
    outcome.ok = false;
    // The checks from here on only choose the sentence for the reader; the write has already
    // failed.
    if (file.error() == QFileDevice::ResourceError) {
        outcome.error = QStringLiteral("The disk holding %1 is full.").arg(folder);
    } else if (!QFileInfo(folder).isWritable()) {
        outcome.error = QStringLiteral("The folder %1 is read-only.").arg(folder);
    } else {
        outcome.error = QStringLiteral("The file %1 could not be written: %2.").arg(path, file.errorString());
    }
    return false;
}

} // namespace lumiquill::notes
