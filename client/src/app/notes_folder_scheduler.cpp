/*
 * Turns library changes, sign-ins, a periodic timer and direct requests into runs of one notes
 * sync. Each source records a wanted scope in requested_, and runRequested() is the single place
 * that takes it and starts the sync. Background sources go through the short soon_ timer, while
 * the calls made by the user stop that timer and run at once. Outcomes come back through
 * finished(), which saves them, tells listeners and starts whatever was asked for meanwhile.
 */
#include "app/notes_folder_scheduler.h"

#include "identity/identity.h"

#include <QSettings>

using lumiquill::notes::SyncOutcome;
using lumiquill::notes::SyncScope;

namespace {

// These keys name values already stored in users' settings; a renamed key leaves the old value
// unread.
constexpr auto kFolder = "notesFolder/path";
constexpr auto kEnabled = "notesFolder/enabled";
constexpr auto kLastAt = "notesFolder/lastSyncAt";
constexpr auto kLastOk = "notesFolder/lastSyncOk";
constexpr auto kLastMessage = "notesFolder/lastMessage";

NotesFolderSync::Status loadStatus() {
    const QSettings settings;
    NotesFolderSync::Status status;
    status.folder = settings.value(kFolder).toString();
    // Syncing without a folder is never on, whatever was stored; setEnabled() keeps the same rule.
    status.enabled = settings.value(kEnabled, false).toBool() && !status.folder.isEmpty();
    if (const qint64 at = settings.value(kLastAt, 0).toLongLong(); at > 0) {
        status.lastSyncAt = DateTime::fromMicrosecondsSinceEpoch(at);
    }
    status.lastSyncOk = settings.value(kLastOk, false).toBool();
    status.lastMessage = settings.value(kLastMessage).toString();
    return status;
}

} // namespace

NotesFolderScheduler::NotesFolderScheduler(Backend& backend, identity::Identity& identity, const Clock& clock,
                                           AppEvents events, Timing timing, QObject* parent)
    : QObject(parent)
    , identity_(identity)
    , sync_(backend, clock)
    , status_(loadStatus()) {
    soon_.setSingleShot(true);
    soon_.setInterval(timing.afterChangeMs);
    connect(&soon_, &QTimer::timeout, this, &NotesFolderScheduler::runRequested);
    periodic_.setInterval(timing.periodMs);
    connect(&periodic_, &QTimer::timeout, this, [this] { request(SyncScope::Changes); });
    periodic_.start();
    // A sign-in (and the program's start, once the session is loaded) brings the folder up to date.
    connect(&identity_, &identity::Identity::changed, this, [this] {
        if (identity_.isSignedIn()) {
            request(SyncScope::Changes);
        }
    });
    subscriptions_.push_back(events.highlightUpdate.subscribe([this] { noteLibraryChange(); }));
    subscriptions_.push_back(
        events.highlightChanged.subscribe([this](const Highlight&) { noteLibraryChange(); }));
}

void NotesFolderScheduler::setFolder(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    status_.folder = path;
    status_.enabled = true;
    status_.lastSyncAt.reset();
    status_.lastMessage.clear();
    save();
    changed_.add();
    syncNow();
}

void NotesFolderScheduler::setEnabled(bool enabled) {
    status_.enabled = enabled && !status_.folder.isEmpty();
    save();
    changed_.add();
    if (status_.enabled) {
        syncNow();
    }
}

void NotesFolderScheduler::syncNow() {
    // Keeps a full rewrite that is already waiting instead of lowering it to a sync of changes.
    requested_ = requested_.value_or(SyncScope::Changes);
    soon_.stop();
    runRequested();
}

void NotesFolderScheduler::rewriteAll() {
    requested_ = SyncScope::RewriteAll;
    soon_.stop();
    runRequested();
}

void NotesFolderScheduler::noteLibraryChange() {
    request(SyncScope::Changes);
}

void NotesFolderScheduler::request(SyncScope scope) {
    // A waiting request can only be raised to a full rewrite: Changes arriving after RewriteAll
    // leaves RewriteAll in place.
    if (!requested_ || scope == SyncScope::RewriteAll) {
        requested_ = scope;
    }
    // A running timer is not restarted, so steady editing cannot put the sync off. With the
    // default 3000 ms, changes at 0, 1 and 2 seconds lead to one run at 3 seconds.
    if (!soon_.isActive()) {
        soon_.start();
    }
}

void NotesFolderScheduler::runRequested() {
    if (!requested_ || sync_.running()) {
        return; // a sync that is running picks the request up when it ends
    }
    const identity::User* user = identity_.user();
    if (!status_.enabled || !identity_.isSignedIn() || !user) {
        // The request is dropped, not kept for later: switching syncing on or signing in makes a
        // new one.
        requested_.reset();
        return;
    }
    const SyncScope scope = *requested_;
    // Emptied before the start, so that anything found here when the sync ends was asked for
    // during it.
    requested_.reset();
    sync_.start(status_.folder, user->id, scope, [this](const SyncOutcome& outcome) { finished(outcome); });
    status_.running = true;
    changed_.add();
}

void NotesFolderScheduler::finished(const SyncOutcome& outcome) {
    status_.running = false;
    status_.lastSyncAt = outcome.finishedAt;
    status_.lastSyncOk = outcome.ok;
    status_.lastMessage = outcome.message;
    save();
    changed_.add();
    // Does not wait for soon_. If that timer is still pending, it later finds no request and does
    // nothing.
    if (requested_) {
        runRequested();
    }
}

void NotesFolderScheduler::save() const {
    QSettings settings;
    settings.setValue(kFolder, status_.folder);
    settings.setValue(kEnabled, status_.enabled);
    // Zero stands for no sync yet; loadStatus() takes only values above zero as a time.
    settings.setValue(kLastAt, status_.lastSyncAt ? status_.lastSyncAt->microsecondsSinceEpoch() : 0);
    settings.setValue(kLastOk, status_.lastSyncOk);
    settings.setValue(kLastMessage, status_.lastMessage);
}
