#pragma once

#include "app/desktop_file_dialogs.h"
#include "app/desktop_settings.h"
#include "app/notes_folder_scheduler.h"
#include "core/clock.h"
#include "core/key_unshifter.h"
#include "core/login_startup.h"
#include "screens/screen_context.h"
#include "service/backend.h"

#include <memory>

class CaptureOutbox;
namespace identity {
class IdentityClient;
}

// The main window's ScreenContext and what stands behind it: the resource services bound to the
// identity client's session, the machine's clock (or a test's), the program's event channels, the shell (the
// main layout, sign-out followed by a restart of the window, the end of a deleted account, the file
// dialogs), the platform's keyboard layout and its start at login, the machine's settings and the notes
// folder's sync. Lives as long as the main window.
class MainWindowContext final : public AppShell, public SessionTokenSource {
public:
    // `clock`, when given, is read instead of the machine's and must outlive this.
    MainWindowContext(identity::IdentityClient& identity, Backend::Services services,
                      const Clock* clock = nullptr);

    ScreenContext& context() { return context_; }

    QWidget* createMainLayout() override;
    void signOut(QWidget* from, SignOutDone done) override;
    void finishAccountDeletion(QWidget* from, const QString& userId, const QString& message) override;
    FileDialogs& fileDialogs() override { return dialogs_ ? *dialogs_ : desktopDialogs_; }
    std::optional<QString> sessionToken() const override;

    // The outbox whose entries a deleted account takes along, and whose deliveries the notes folder
    // follows; none until set.
    void setCaptureOutbox(CaptureOutbox* outbox);
    // Test seam: answers file dialogs instead of the desktop's (null restores those).
    void setFileDialogs(FileDialogs* dialogs) { dialogs_ = dialogs; }

    // The program's own services (the modules' app-wide clients).
    static Backend::Services restServices();

private:
    identity::IdentityClient& identity_;
    SystemClock clock_;
    Backend backend_;
    std::unique_ptr<KeyUnshifter> keys_;
    std::unique_ptr<LoginStartup> loginStartup_;
    DesktopSettings settings_;
    NotesFolderScheduler notesFolder_;
    ScreenContext context_;
    CaptureOutbox* outbox_ = nullptr;
    DesktopFileDialogs desktopDialogs_;
    FileDialogs* dialogs_ = nullptr;
};
