#include "screens/settings/quick_capture_shortcut_section.h"

#include "screens/settings/keybind_input_field.h"
#include "ui/icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kIconSize = 24;
}

QuickCaptureShortcutSection::QuickCaptureShortcutSection(const KeyUnshifter& keys, QWidget* parent)
    : ui::Card(parent)
    , field_(new KeybindInputField(keys, this)) {
    ui::CardStyle style = ui::CardStyle::defaults();
    style.border = ui::color(ui::tokens::Outline);
    style.elevation = 0;
    setCardStyle(style);

    auto* intro = new QLabel(tr("Setup your global shortcut keys to quickly capture content."), this);
    intro->setFont(ui::textFont(ui::tokens::TextBody));
    intro->setWordWrap(true);

    auto* icon = new QLabel(this);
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
}
