#pragma once

#include "screens/screen_context.h"

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// Files to import that reach the main window from outside the Settings page: dropped on the window, or
// named by `lumiquill --import FILE`. Each opens the import preview over the window once the identity
// client is ready and a user is signed in. Until then the latest file waits: a signed-out user is told to
// sign in, and the preview opens as soon as someone does.
class ImportRequests : public QObject {
    Q_OBJECT
public:
    // `window` gives a widget of the main window as it is at that moment (the tree is rebuilt on sign-out).
    ImportRequests(ScreenContext& context, std::function<QWidget*()> window, QObject* parent = nullptr);

    void open(const QString& path);
    // The file waiting for a session, if any.
    QString waiting() const { return waiting_; }

private:
    void tryOpen();

    ScreenContext& context_;
    std::function<QWidget*()> window_;
    QString waiting_;
    bool toldToSignIn_ = false;
};
