#pragma once

#include "ui/card.h"

class KeybindInputField;
class LoginStartup;
class QLabel;
struct ScreenContext;
namespace ui {
class Switch;
}

// The settings section for the capture key combination: a bordered card with a short explanation, a
// row of a keyboard icon and the key-combination field, in a Wayland session without the desktop
// portal's shortcuts a line on binding the capture command in the desktop's own settings (the program
// cannot take the keys there), and the "Start at login" switch.
class QuickCaptureShortcutSection : public ui::Card {
    Q_OBJECT
public:
    // `context` and `loginStartup` (ScreenContext::loginStartup) must outlive the section; without
    // `loginStartup` there is no switch.
    explicit QuickCaptureShortcutSection(ScreenContext& context, LoginStartup* loginStartup = nullptr,
                                         QWidget* parent = nullptr);

    KeybindInputField* keybindField() const { return field_; }
    // Null without a LoginStartup.
    ui::Switch* startAtLoginSwitch() const { return startAtLogin_; }
    // Null outside a Wayland session, and where the desktop portal holds the combination.
    QLabel* waylandHint() const { return waylandHint_; }

private:
    void addStartAtLogin(LoginStartup& loginStartup);

    KeybindInputField* field_;
    ui::Switch* startAtLogin_ = nullptr;
    QLabel* waylandHint_ = nullptr;
};
