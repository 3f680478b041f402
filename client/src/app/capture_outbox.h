#pragma once

#include "core/entities.h"

#include <QDir>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class HighlightRestService;
class QTimer;
struct RestError;

// Keeps every captured highlight on disk until the backend service has accepted it. Each capture is
// written (atomically) to `<dir>/<entry>.json` before it is posted and removed only after a 201, so a
// capture survives no connection, a server error, a missing or expired session and a crash of the main
// window. Entries are posted again at retryAll(): at start, after a sign-in, and on a timer. The server
// keeps one row per identical (content, createdDate, source), so posting an entry twice is harmless.
// A capture the server refuses for good (400, 413) is moved to `<dir>/rejected/` with the reason.
//
// Each entry belongs to the user signed in when it was captured and is only ever posted with that user's
// session token. An entry captured while nobody was signed in (or kept by an older version, which wrote
// the bare highlight) goes to the next user it is posted for, and from then on belongs to that user. The
// owner lives inside the entry, never in a file name. The folders are the user's only (0700), entries 0600.
class CaptureOutbox : public QObject {
    Q_OBJECT
public:
    // The signed-in user and that session's bearer token, read together so that they always match.
    struct SignedIn {
        QString userId;
        QString token;
    };
    using SessionSource = std::function<std::optional<SignedIn>()>;

    CaptureOutbox(const QString& directory, HighlightRestService& service, SessionSource session,
                  QObject* parent = nullptr);

    // The program's folder: "outbox" under the user's application data folder.
    static QString defaultDirectory();

    // Stores the post body for the signed-in user and posts it at once (with the token "invalid" when
    // nobody is signed in). Returns the entry's name, or an empty text when the entry could not be written
    // (it is posted all the same).
    QString add(const Json& body);

    // Posts every stored entry of the signed-in user, and every entry without an owner, that is not
    // already on its way, one after another. Without a session nothing is sent. A call during a run starts
    // one more run after it.
    void retryAll();

    // Removes every entry, waiting or refused, that belongs to `userId` (an account that was deleted):
    // nothing of it is posted or kept any more. Entries without an owner stay for the next user.
    void discardEntriesOf(const QString& userId);

    // Retries every `milliseconds` (0 stops the timer).
    void setRetryInterval(int milliseconds);

    QStringList pendingEntries() const;
    QStringList rejectedEntries() const;
    QString directory() const { return m_dir.path(); }
    bool isRetrying() const { return m_running; }

signals:
    void delivered(const QString& entry);
    void kept(const QString& entry, const QString& reason);
    void rejected(const QString& entry, const QString& reason);
    void retryFinished();

private:
    struct Entry {
        std::optional<QString> owner;
        Json highlight;
    };

    void post(const QString& entry, const Json& body, const QString& token, std::function<void()> next);
    void onFailure(const QString& entry, const RestError& error);
    void moveAside(const QString& entry, const QString& reason);
    void runNext();
    bool write(const QString& entry, const Entry& content);
    std::optional<Entry> read(const QString& entry);
    static std::optional<QString> ownerOf(const QString& path);

    QDir m_dir;
    HighlightRestService& m_service;
    SessionSource m_session;
    QTimer* m_timer;
    QSet<QString> m_inFlight;
    QStringList m_queue;
    bool m_running = false;
    bool m_runAgain = false;
};
