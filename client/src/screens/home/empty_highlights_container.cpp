/*
 * Lays out a centred icon, a heading, an explanation and a button in one column. Nothing is loaded
 * and no state is kept; the only behaviour is the button's click, which opens a new capture screen
 * over the window.
 */
#include "screens/home/empty_highlights_container.h"

#include "screens/capture/capture_highlight_screen.h"
#include "ui/button.h"
#include "ui/icon.h"
#include "ui/navigation.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyHighlightsContainer::EmptyHighlightsContainer(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , capture_(new ui::Button(tr("Capture highlight"), ui::ButtonKind::FilledPill, this)) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(ui::tokens::SpaceS);
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::Icon::pixmap(QStringLiteral("bookmark_border"), 48,
                                     ui::color(ui::tokens::SecondaryText), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = new ui::TextLabel(tr("No Highlights Yet"), ui::TextRole::Title, this);
    // The sentences are translated separately and joined by a line break, so each starts on its
    // own line.
    auto* text =
        new ui::TextLabel(tr("Start saving important notes and quotes by highlighting them.") +
                              QStringLiteral("\r\n") + tr("Your most recent highlights will appear here."),
                          ui::TextRole::Secondary, this);
    for (ui::TextLabel* label : {heading, text}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setSelectable(true);
        column->addWidget(label);
    }
    capture_->setIconName(QStringLiteral("add"));
    capture_->setAccessibleName(tr("Capture highlight"));
    column->addSpacing(ui::tokens::SpaceS);
    column->addWidget(capture_, 0, Qt::AlignHCenter);
    // The context is captured by reference and used at click time, so it has to outlive this
    // widget. The screen is built per click, not ahead of time.
    connect(capture_, &QAbstractButton::clicked, this,
            [this, &context] { navigation::openOverWindow(this, new CaptureHighlightScreen(context)); });
}
