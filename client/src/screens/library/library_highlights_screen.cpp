#include "screens/library/library_highlights_screen.h"

#include "screens/capture/capture_highlight_screen.h"
#include "screens/library/highlights_list.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QVBoxLayout>

LibraryHighlightsScreen::LibraryHighlightsScreen(ScreenContext& context, QWidget* parent)
    : TabScreen(context, QStringLiteral("LibraryHighlightsScreen"), parent)
    , list_(new HighlightsList(context, body()))
    , add_(new ui::IconButton(QStringLiteral("add"), tr("Add Highlight"), body())) {
    add_->setButtonStyle(ui::IconButtonStyle::floatingAction());
    add_->setAccessibleName(tr("Add Highlight"));
    connect(add_, &QAbstractButton::clicked, this,
            [this, &context] { navigation::openOverWindow(this, new CaptureHighlightScreen(context)); });

    // The button floats over the list's bottom right corner: both share the one cell.
    auto* corner = new QVBoxLayout;
    corner->setContentsMargins(0, 0, ui::tokens::SpaceL, ui::tokens::SpaceL);
    corner->addWidget(add_, 0, Qt::AlignRight | Qt::AlignBottom);
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(list_, 0, 0, Qt::AlignHCenter);
    grid->addLayout(corner, 0, 0);
    add_->raise();
}
