/*
 * Holds one file path back until the identity client is ready, a window exists and a user is
 * signed in. A new path and each identity change lead to the same check, which opens the preview
 * or leaves the path waiting.
 */
#include "app/import_requests.h"

#include "identity/identity.h"
#include "screens/imports/highlight_import_screen.h"
#include "ui/message_bar.h"

#include <QFileInfo>

ImportRequests::ImportRequests(ScreenContext& context, std::function<QWidget*()> window, QObject* parent)
    : QObject(parent)
    , context_(context)
    , window_(std::move(window)) {
    connect(&context_.identity, &identity::Identity::changed, this, &ImportRequests::tryOpen);
}

void ImportRequests::open(const QString& path) {
    waiting_ = path;
    toldToSignIn_ = false;
    tryOpen();
}

void ImportRequests::tryOpen() {
    QWidget* window = window_();
    if (waiting_.isEmpty() || !context_.identity.isReady() || !window) {
        return;
    }
    if (!context_.identity.isSignedIn()) {
        if (!toldToSignIn_) {
            toldToSignIn_ = true;
            ui::MessageBar::show(window,
                                 tr("Sign in to import %1. Its preview opens as soon as you are signed in.")
                                     .arg(QFileInfo(waiting_).fileName()),
                                 ui::MessageKind::Error);
        }
        return;
    }
    const QString path = waiting_;
    // Cleared before the preview opens, so an identity change that arrives meanwhile finds nothing
    // waiting and does not open it twice.
    waiting_.clear();
    openHighlightImport(context_, window, path);
}
