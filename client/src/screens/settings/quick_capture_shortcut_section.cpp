/*
 * Decides once, in the constructor, which rows the card has: the Wayland hint depends on the
 * session and the portal, the login switch on whether a LoginStartup was given. A row left out
 * leaves its member null, so users of the accessors must check. Afterwards the only logic here is
 * the login switch, which writes each toggle through and goes back to the real state if that
 * fails.
 */
#include "screens/settings/quick_capture_shortcut_section.h"

#include "core/desktop_session.h"
#include "core/login_startup.h"
#include "screens/screen_context.h"
#include "screens/settings/keybind_input_field.h"
#include "ui/icon.h"
#include "ui/switch.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr int kIconSize = 24;
}

QuickCaptureShortcutSection::QuickCaptureShortcutSection(ScreenContext& context, LoginStartup* loginStartup,
                                                         QWidget* parent)
    : ui::Card(parent)
    , field_(new KeybindInputField(context, this)) {
    ui::CardStyle style = ui::CardStyle::defaults();
    style.border = ui::color(ui::tokens::Outline);
    style.elevation = 0;
    setCardStyle(style);

    auto* intro = new QLabel(tr("Setup your global shortcut keys to quickly capture content."), this);
    intro->setFont(ui::textFont(ui::tokens::TextBody));
    intro->setWordWrap(true);

    auto* icon = new QLabel(this);
    // Drawn for the screen's pixel ratio at construction, so that the icon is not scaled up on a
    // high-density display.
    icon->setPixmap(ui::Icon::pixmap(QStringLiteral("keyboard"), kIconSize,
                                     ui::color(ui::tokens::SecondaryText), devicePixelRatioF()));

    auto* row = new QHBoxLayout;
    row->setSpacing(ui::tokens::SpaceS);
    row->addWidget(icon);
    row->addWidget(field_, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargins());
    column->setSpacing(ui::tokens::SpaceM);
    column->addWidget(intro);
    column->addLayout(row);

    // Both conditions are needed: in a Wayland session where the portal takes the keys, the field
    // works and the hint would mislead.
    if (isWaylandSession(QGuiApplication::platformName(), qEnvironmentVariable("XDG_SESSION_TYPE")) &&
        !captureKeysThroughPortal()) {
        waylandHint_ = new ui::TextLabel(tr("On Wayland, add a shortcut in your desktop's keyboard settings "
                                            "that runs: lumiquill --capture"),
                                         ui::TextRole::Secondary, this);
        waylandHint_->setWordWrap(true);
        column->addWidget(waylandHint_);
    }
    // Comes last because addStartAtLogin appends to the layout made above; the switch therefore
    // sits below the hint.
    if (loginStartup)
        addStartAtLogin(*loginStartup);
}

void QuickCaptureShortcutSection::addStartAtLogin(LoginStartup& loginStartup) {
    startAtLogin_ = new ui::Switch(this);
    startAtLogin_->setAccessibleName(tr("Start at login"));
    // Set before the connection is made, so showing the stored state doesn't write it back.
    startAtLogin_->setChecked(loginStartup.isEnabled());
    connect(startAtLogin_, &ui::Switch::toggled, this, [this, &loginStartup](bool on) {
        // A change that could not be stored shows the state that holds.
        if (!loginStartup.setEnabled(on)) {
            // toggled also fires on setChecked, so without the blocker putting the switch back
            // would call setEnabled a second time.
            const QSignalBlocker quiet(startAtLogin_);
            startAtLogin_->setChecked(loginStartup.isEnabled());
        }
    });

    auto* row = new QHBoxLayout;
    row->setSpacing(ui::tokens::SpaceS);
    row->addWidget(new ui::TextLabel(tr("Start at login"), ui::TextRole::Body, this), 1);
    row->addWidget(startAtLogin_);
    // The cast relies on the constructor having installed a QVBoxLayout; another layout type there
    // would break it.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}
