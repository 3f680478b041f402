#pragma once

#include "core/app_events.h"
#include "core/channel.h"
#include "core/clock.h"
#include "identity/identity_error.h"
#include "service/backend.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class KeyUnshifter;
class LoginStartup;
namespace identity {
class Identity;
}

// The desktop's file dialogs, behind an interface so that tests can answer them. `filters` are spelled as
// QFileDialog's name filters ("JSON (*.json)").
class FileDialogs {
public:
    struct SaveChoice {
        QString path;
        QString filter; // the filter the user left selected
    };

    virtual ~FileDialogs() = default;
    // Where to save a new file; nothing when cancelled.
    virtual std::optional<SaveChoice> saveFile(QWidget* parent, const QString& title,
                                               const QString& suggestedName, const QStringList& filters) = 0;
    // One existing file to open; nothing when cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title,
                                            const QStringList& filters) = 0;
    // An existing folder; nothing when cancelled.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& title) = 0;
};

// What only the application can do for a screen: build the main layout, end the session, clean up after
// a deleted account and ask for files.
class AppShell {
public:
    using SignOutDone = std::function<void(const std::optional<identity::IdentityError>&)>;

    virtual ~AppShell() = default;
    // A fresh main layout (the four tabs), for a screen that returns the user to it.
    virtual QWidget* createMainLayout() = 0;
    // Signs out and, once that is done and `from` still exists, rebuilds the main window. `done` gets
    // the sign-out's error, if any (nothing is rebuilt then).
    virtual void signOut(QWidget* from, SignOutDone done) = 0;
    // After the server deleted the account of `userId`: drops what this machine still keeps for that user
    // (captures waiting to be posted), signs out, rebuilds the window signed out and shows `message` in it.
    virtual void finishAccountDeletion(QWidget* from, const QString& userId, const QString& message) = 0;
    virtual FileDialogs& fileDialogs() = 0;
};

// The user's preference store, as far as screens keep anything in it: the capture key combination.
class Preferences {
public:
    virtual ~Preferences() = default;
    // The stored combination, or the default one when none is stored.
    virtual QString captureKeybind() const = 0;
    // Stores the text as it is; false when the store could not be written. Announcing the change is the
    // caller's part (ScreenContext::events), so whoever listens on the context hears it.
    virtual bool saveCaptureKeybind(const QString& text) = 0;
};

// What the program was packaged with and screens show: the address the legal texts give for questions.
class PackagedSettings {
public:
    virtual ~PackagedSettings() = default;
    // Empty when the package names none.
    virtual QString supportEmail() const = 0;
};

// The user's time zone as the server understands it: an IANA name, or nothing when the machine's zone has
// none (a POSIX rule, a bare offset), so that the server falls back to its own.
class UserTimeZone {
public:
    virtual ~UserTimeZone() = default;
    virtual std::optional<QString> id() const = 0;
};

// The notes folder the library is mirrored into, as Settings shows and changes it. The application keeps
// the choice on this machine and runs the syncs: at start, shortly after each change, every few minutes and
// when asked. `changed` fires whenever the status changes (a choice, a sync starting or ending).
class NotesFolderSync {
public:
    struct Status {
        QString folder; // empty: none chosen
        bool enabled = false;
        bool running = false;
        std::optional<DateTime> lastSyncAt; // when the last sync ended
        bool lastSyncOk = false;
        QString lastMessage; // what it came to, in one sentence
    };

    virtual ~NotesFolderSync() = default;
    virtual Status status() const = 0;
    // Chooses the folder and switches syncing on; a first sync follows.
    virtual void setFolder(const QString& path) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void syncNow() = 0;
    // Writes every note again, files the reader deleted included.
    virtual void rewriteAll() = 0;
    virtual Channel<>& changed() = 0;
};

// Everything a screen works with, handed to its constructor and outliving every screen: the backend as
// the signed-in user sees it, the identity client (the session and its changes), a clock, the app-wide
// event channels, the application shell, the keyboard layout's answer to which key a shifted key is,
// the switch for starting at login, the preference store, the packaged settings, the user's time
// zone and the notes folder's sync. Screens look nothing up elsewhere.
struct ScreenContext {
    Backend& backend;
    identity::Identity& identity;
    const Clock& clock;
    AppEvents events;
    AppShell& shell;
    const KeyUnshifter& keys;
    LoginStartup& loginStartup;
    Preferences& preferences;
    const PackagedSettings& packaged;
    const UserTimeZone& timeZone;
    NotesFolderSync& notesFolder;
};
