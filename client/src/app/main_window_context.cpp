/*
 * Builds the services that the main window's screens share, hands them over as one context, and
 * carries out the shell actions those screens ask for. The backend takes its session token from
 * this object, which reads it from the identity client at the time of the call. Ending a deleted
 * account reuses the ordinary sign-out and adds its own clean-up around it.
 */
#include "app/main_window_context.h"

#include "app/capture_outbox.h"
#include "app/rest_services.h"
#include "app/restart_widget.h"
#include "app/sign_out.h"
#include "app/tab_frame.h"
#include "identity/identity_client.h"
#include "platform/xcb_key_unshifter.h"
#include "platform/xdg_autostart.h"
#include "ui/message_bar.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

// Members are initialised in the order the header declares them, whatever the order here.
// identity_ must stay ahead of backend_, which is handed this object as its token source, and
// settings_ and notesFolder_ ahead of context_, which is built from them.
MainWindowContext::MainWindowContext(identity::IdentityClient& identity, Backend::Services services,
                                     const Clock* clock)
    : identity_(identity)
    , backend_(services, *this)
    , keys_(createKeyUnshifter())
    , loginStartup_(std::make_unique<XdgAutostart>(XdgAutostart::defaultEntryPath(),
                                                   QCoreApplication::applicationFilePath()))
    , notesFolder_(backend_, identity_, clock ? *clock : clock_, AppEvents::global())
    , context_{backend_,
               identity_,
               clock ? *clock : clock_,
               AppEvents::global(),
               *this,
               *keys_,
               *loginStartup_,
               settings_,
               settings_,
               settings_,
               notesFolder_} {}

void MainWindowContext::setCaptureOutbox(CaptureOutbox* outbox) {
    outbox_ = outbox;
    if (outbox_) {
        // notesFolder_ is the receiver, so the connection ends with it and a late delivery cannot
        // reach a destroyed scheduler.
        QObject::connect(outbox_, &CaptureOutbox::delivered, &notesFolder_,
                         [this] { notesFolder_.noteLibraryChange(); });
    }
}

QWidget* MainWindowContext::createMainLayout() {
    return new Layout(context_);
}

void MainWindowContext::signOut(QWidget* from, SignOutDone done) {
    ::signOut(from, &identity_, std::move(done));
}

void MainWindowContext::finishAccountDeletion(QWidget* from, const QString& userId, const QString& message) {
    // Done ahead of the sign-out, so the deleted user's entries are discarded even when signing
    // out fails.
    if (outbox_)
        outbox_->discardEntriesOf(userId);
    // The window outlives the rebuild of its content, so the message goes there once it is built anew.
    QPointer<QWidget> window = from ? from->window() : nullptr;
    auto tell = [window, message] {
        if (window)
            ui::MessageBar::show(window, message, ui::MessageKind::Success);
    };
    ::signOut(from, &identity_, [this, window, tell](const std::optional<identity::IdentityError>& error) {
        if (error) {
            // The identity service may have dropped this device's client with the account; nothing of the
            // account may stay signed in or on screen.
            qWarning().noquote() << "Sign out after deleting the account failed:" << error->text();
            identity_.forgetClient();
            if (window)
                RestartWidget::restartApp(window);
        }
        // Runs after a failed sign-out too, because the message is about the deletion. The zero
        // timer leaves the current call first, and drops the message if the window is destroyed
        // before it fires.
        if (window)
            QTimer::singleShot(0, window, tell);
    });
}

std::optional<QString> MainWindowContext::sessionToken() const {
    return identity_.lastActiveToken();
}

Backend::Services MainWindowContext::restServices() {
    return {highlightRestService(),   summaryRestService(), notificationRestService(),
            usageLimitsRestService(), supportRestService(), accountRestService()};
}
