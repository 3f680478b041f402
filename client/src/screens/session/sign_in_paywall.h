#pragma once

#include "identity/identity.h"
#include "screens/screen_context.h"
#include "ui/alert_dialog.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace ui {
class AppBar;
class StateView;
} // namespace ui

// Stands in front of a screen that needs a signed-in user. Without an active session it shows a spinner
// instead of the guarded content (which is built only once a session exists) and, after its first frame,
// the "Not Logged In" dialog. Guarded screens are opened over the window.
class SignInPaywall : public QWidget {
    Q_OBJECT
public:
    // Builds the guarded content; called at most once, when an active session is first seen.
    using ContentFactory = std::function<QWidget*()>;

    SignInPaywall(ScreenContext& context, ContentFactory content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    ui::AlertDialog* dialog() const { return dialog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void checkSession();

    ScreenContext& context_;
    QPointer<identity::Identity> client_;
    ContentFactory factory_;
    ui::StateView* view_;
    QWidget* content_ = nullptr;
    QPointer<ui::AlertDialog> dialog_;
    bool checked_ = false;
};

// A screen opened over the window for signed-in users only, as laid out by frameGuardedScreen().
struct GuardedScreen {
    ui::AppBar* bar;
    SignInPaywall* paywall;
};

// Fills `screen` with the frame such a screen has: an app bar titled `title` whose back button pops the
// nearest navigation stack, over a SignInPaywall guarding what `content` builds, inside an AppAuth
// scope. `addActions` fills the bar first: the paywall builds its content at once when a session exists,
// and the content may use the bar's buttons.
GuardedScreen frameGuardedScreen(QWidget& screen, ScreenContext& context, const QString& title,
                                 SignInPaywall::ContentFactory content,
                                 const std::function<void(ui::AppBar&)>& addActions = {});

// The "Not Logged In" dialog, parented to `from` (so that it belongs to the window's top-level stack).
// "Sign In": back to the first screen, then the sign-in screen over the window. "Cancel": back to the
// first screen, then a fresh main layout over it. Returns the open (window-modal) dialog.
ui::AlertDialog* showNotLoggedInDialog(ScreenContext& context, QWidget* from);
