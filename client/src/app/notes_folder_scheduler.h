#pragma once

#include "core/app_events.h"
#include "notes/notes_sync.h"
#include "screens/screen_context.h"

#include <QObject>
#include <QTimer>
#include <optional>
#include <vector>

namespace identity {
class Identity;
}

// Keeps the notes folder in step with the library while syncing is on: a sync once someone is signed in,
// a few seconds after each change this program makes or hears of (so a burst of edits costs one sync),
// every five minutes for changes made elsewhere, and when Settings asks. One sync runs at a time; a
// request made meanwhile runs when it ends. The choice and the last outcome are kept in the user's
// settings, so Settings shows them after a restart.
class NotesFolderScheduler final : public QObject, public NotesFolderSync {
    Q_OBJECT
public:
    struct Timing {
        int afterChangeMs = 3000;
        int periodMs = 5 * 60 * 1000;
    };

    NotesFolderScheduler(Backend& backend, identity::Identity& identity, const Clock& clock, AppEvents events,
                         Timing timing, QObject* parent = nullptr);
    NotesFolderScheduler(Backend& backend, identity::Identity& identity, const Clock& clock, AppEvents events,
                         QObject* parent = nullptr)
        : NotesFolderScheduler(backend, identity, clock, events, Timing{}, parent) {}

    Status status() const override { return status_; }
    void setFolder(const QString& path) override;
    void setEnabled(bool enabled) override;
    void syncNow() override;
    void rewriteAll() override;
    Channel<>& changed() override { return changed_; }

    // Something changed the library (a capture delivered, an edit, a deletion, an import): sync shortly.
    void noteLibraryChange();

private:
    void request(lumiquill::notes::SyncScope scope);
    void runRequested();
    void finished(const lumiquill::notes::SyncOutcome& outcome);
    void save() const;

    identity::Identity& identity_;
    lumiquill::notes::NotesSync sync_;
    QTimer soon_;
    QTimer periodic_;
    Status status_;
    std::optional<lumiquill::notes::SyncScope> requested_;
    std::vector<Subscription> subscriptions_;
    Channel<> changed_;
};
