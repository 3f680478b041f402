#pragma once

#include "screens/screen_context.h"
#include "screens/session/sign_in_paywall.h"

#include <QWidget>

namespace ui {
class AppBar;
class Button;
} // namespace ui

// A form opened over the window for signed-in users: the title bar with back, "Cancel" and the form's
// bold main action (Save, Request, Submit), over the content the sign-in paywall builds once a session
// exists. Back and "Cancel" close the screen; the main action emits mainActionTriggered(). While the
// screen is busy (its request under way) the main action is disabled, so one press makes one request.
// A subclass lays the frame out from its own constructor, so that the content it builds may use its
// members.
class FormScreen : public QWidget {
    Q_OBJECT
public:
    ui::AppBar* appBar() const { return bar_; }
    ui::Button* mainButton() const { return main_; }
    ui::Button* cancelButton() const { return cancel_; }
    SignInPaywall* paywall() const { return paywall_; }

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);
    // Pops the screen off its navigation stack.
    void close();

signals:
    void mainActionTriggered();

protected:
    FormScreen(ScreenContext& context, QWidget* parent);

    // Lays the frame out: the bar titled `title` with "Cancel" and `mainAction`, then the paywall around
    // what `content` builds (at once, when a session exists). Called once.
    void buildFrame(const QString& title, const QString& mainAction, SignInPaywall::ContentFactory content);

    ScreenContext& context_;

private:
    ui::AppBar* bar_ = nullptr;
    ui::Button* cancel_ = nullptr;
    ui::Button* main_ = nullptr;
    SignInPaywall* paywall_ = nullptr;
    bool busy_ = false;
};
