#pragma once

#include "core/date_time.h"
#include "core/highlight_changes.h"
#include "notes/notes_folder.h"
#include "service/backend.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class Clock;

namespace lumiquill::notes {

// What one sync came to, as Settings and `lumiquill --sync-notes` show it.
struct SyncOutcome {
    bool ok = false;
    QString message; // one sentence: what was written, or what went wrong
    int filesWritten = 0;
    DateTime finishedAt;
};

enum class SyncScope {
    Changes,    // what changed since the folder's last sync (everything for a new folder)
    RewriteAll, // the whole library again, files the reader deleted included
};

// One sync of a notes folder with the signed-in user's library. It reads the change feed from the folder's
// cursor to its end and only then writes, all at once: a failure part-way (the server gone, the disk full)
// leaves the folder's cursor where it was, so the next sync does the whole work again and nothing is lost.
// A cursor the server no longer remembers (410) starts over from the beginning and replaces every block.
class NotesSync : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const SyncOutcome&)>;
    // Changes asked for per request: the server's largest page.
    static constexpr int kPageSize = 1000;

    NotesSync(Backend& backend, const Clock& clock, QObject* parent = nullptr);

    // Starts a sync of `folder` for the account `accountId`; `done` hears how it ended, on a later turn of
    // the event loop. False, and nothing started, while another sync runs.
    bool start(const QString& folder, const QString& accountId, SyncScope scope, Done done);
    bool running() const { return running_; }

private:
    void requestPage(const std::optional<QString>& since);
    void takePage(const HighlightChangesPage& page);
    void startOver();
    void write(const QString& cursor);
    void finish(bool ok, const QString& message, int filesWritten = 0);

    Backend& backend_;
    const Clock& clock_;
    bool running_ = false;
    QString folder_;
    QString accountId_;
    SyncScope scope_ = SyncScope::Changes;
    bool fromBeginning_ = false;
    bool startedOver_ = false;
    Done done_;
    std::optional<NotesFolder> notes_;
    // Each id's latest state, and the order in which ids first changed.
    std::map<QString, HighlightChange> latest_;
    std::vector<QString> order_;
};

} // namespace lumiquill::notes
