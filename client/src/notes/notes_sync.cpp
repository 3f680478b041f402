/*
 * Runs one sync at a time, from the change feed to the notes folder. start() loads the folder's
 * state and asks for the first page; takePage() gathers pages until the last one, and write() then
 * passes everything to the folder in one call. No note is touched while pages are still arriving,
 * so a failed request leaves the folder as it was. Every started sync ends in finish(), which
 * reports through the callback.
 */
#include "notes/notes_sync.h"

#include "core/clock.h"
#include "notes/notes_folder.h"
#include "service/user_message.h"

namespace lumiquill::notes {

namespace {

// The server's answer to a cursor older than the deletions it remembers.
constexpr int kCursorGone = 410;

QString writtenMessage(int files) {
    if (files == 0) {
        return NotesSync::tr("Your notes were already up to date.");
    }
    if (files == 1) {
        return NotesSync::tr("1 note updated.");
    }
    return NotesSync::tr("%1 notes updated.").arg(files);
}

} // namespace

NotesSync::NotesSync(Backend& backend, const Clock& clock, QObject* parent)
    : QObject(parent)
    , backend_(backend)
    , clock_(clock) {}

bool NotesSync::start(const QString& folder, const QString& accountId, SyncScope scope, Done done) {
    // False means that nothing was started and `done` will not be called. Once past this point the
    // result is true, even if loading fails, and the error arrives through `done`.
    if (running_) {
        return false;
    }
    running_ = true;
    folder_ = folder;
    accountId_ = accountId;
    scope_ = scope;
    done_ = std::move(done);
    startedOver_ = false;
    latest_.clear();
    order_.clear();

    // The state is read once: the feed is asked from its cursor, and the same state takes the write.
    notes_.emplace(folder_);
    QString error;
    if (!notes_->load(&error)) {
        finish(false, error);
        return true;
    }
    // The folder makes the same check when writing; here it spares the requests.
    if (!notes_->accountId().isEmpty() && notes_->accountId() != accountId_) {
        finish(false, tr("This folder holds another account's highlights."));
        return true;
    }
    fromBeginning_ = scope_ == SyncScope::RewriteAll || notes_->cursor().isEmpty();
    requestPage(fromBeginning_ ? std::nullopt : std::optional<QString>(notes_->cursor()));
    return true;
}

void NotesSync::requestPage(const std::optional<QString>& since) {
    backend_.fetchHighlightChanges(since, kPageSize)
        .then(
            this, [this](const HighlightChangesPage& page) { takePage(page); },
            [this](const RestError& error) {
                // Starting over is allowed once, and only for a sync that used a stored cursor.
                // The same answer to a request from the beginning ends the sync with an error.
                if (error.httpStatus == kCursorGone && !fromBeginning_ && !startedOver_) {
                    startOver();
                    return;
                }
                finish(false, userMessage(error));
            });
}

void NotesSync::takePage(const HighlightChangesPage& page) {
    for (const HighlightChange& change : page.changes) {
        // The newest state replaces the older one, while `order_` keeps the place where the id was
        // first seen. Changes to a, b and a again give the order a, b with the second state of a.
        auto [it, inserted] = latest_.insert_or_assign(change.id, change);
        if (inserted) {
            order_.push_back(change.id);
        }
    }
    if (page.more) {
        requestPage(page.cursor);
        return;
    }
    write(page.cursor);
}

void NotesSync::startOver() {
    startedOver_ = true;
    // Makes write() use replaceAll(), as the feed now delivers the whole library and not the
    // changes since a cursor.
    fromBeginning_ = true;
    latest_.clear();
    order_.clear();
    requestPage(std::nullopt);
}

void NotesSync::write(const QString& cursor) {
    FolderWriteOutcome outcome;
    if (fromBeginning_) {
        std::vector<Highlight> all;
        all.reserve(order_.size());
        for (const QString& id : order_) {
            const HighlightChange& change = latest_.at(id);
            // Deleted highlights are left out here: replaceAll() drops whatever is not in the
            // list.
            if (change.highlight) {
                all.push_back(*change.highlight);
            }
        }
        // Files the reader deleted come back only for RewriteAll, not after a first sync or a
        // start over.
        outcome = notes_->replaceAll(all, cursor, accountId_, scope_ == SyncScope::RewriteAll);
    } else {
        std::vector<HighlightChange> changes;
        changes.reserve(order_.size());
        for (const QString& id : order_) {
            changes.push_back(latest_.at(id));
        }
        outcome = notes_->applyChanges(changes, cursor, accountId_);
    }
    const int files = int(outcome.written.size());
    // What was left alone (a note whose markers the reader removed) is said, not hidden.
    QStringList message{outcome.ok ? writtenMessage(files) : outcome.error};
    message << outcome.notes;
    finish(outcome.ok, message.join(QLatin1Char(' ')), files);
}

void NotesSync::finish(bool ok, const QString& message, int filesWritten) {
    notes_.reset();
    latest_.clear();
    order_.clear();
    const SyncOutcome outcome{ok, message, filesWritten, clock_.now()};
    // The callback is moved out of the member, so a sync started from inside it can set `done_`
    // anew.
    Done done = std::move(done_);
    done_ = {};
    // The caller hears the end on a later turn, never inside start(), and may start the next sync then.
    QMetaObject::invokeMethod(
        this,
        [this, outcome, done = std::move(done)] {
            // Cleared before the callback runs, because start() refuses while it is set.
            running_ = false;
            if (done) {
                done(outcome);
            }
        },
        Qt::QueuedConnection);
}

} // namespace lumiquill::notes
