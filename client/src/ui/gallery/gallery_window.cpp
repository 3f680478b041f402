/*
 * Assembles the gallery window from top to bottom: an app bar, a scroll area holding a two-column
 * grid of sections, and a bottom navigation bar. The sections come ready-made from the builder
 * functions, and the constructor only places them. Choosing a navigation item does not change the
 * page; it shows a message with the item's label.
 */
#include "ui/gallery/gallery_window.h"

#include "ui/app_bar.h"
#include "ui/bottom_nav_bar.h"
#include "ui/gallery/gallery_sections.h"
#include "ui/icon_button.h"
#include "ui/message_bar.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

GalleryWindow::GalleryWindow(QWidget* parent)
    : QWidget(parent) {
    using namespace ui;
    setWindowTitle(QStringLiteral("Lumiquill widget gallery"));

    auto* bar = new AppBar(QStringLiteral("Lumiquill"), this);
    // The logo is fitted into 30 by 30 with its proportions kept, so a 60 by 30 image would become
    // 30 by 15.
    bar->setLogo(QPixmap(QStringLiteral(":/gallery/lumiquill_logo_bw.png"))
                     .scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    bar->addActionWidget(new IconButton(QStringLiteral("search"), QStringLiteral("Search"), bar));
    bar->addActionWidget(new IconButton(QStringLiteral("more_vert"), QStringLiteral("More"), bar));

    // Two columns of sections so that the whole kit fits on few screens.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(tokens::SpaceL + tokens::SpaceS, tokens::SpaceL, tokens::SpaceL + tokens::SpaceS,
                             tokens::SpaceL);
    grid->setHorizontalSpacing(tokens::SpaceL + tokens::SpaceS);
    grid->setVerticalSpacing(tokens::SpaceL);
    // The text fields span rows 0 and 1 on the left, beside the buttons and the chips on the
    // right. Sections that span both columns take a row to themselves, so a new section must not
    // reuse an occupied cell.
    grid->addWidget(gallery::textFieldSection(), 0, 0, 2, 1);
    grid->addWidget(gallery::buttonSection(), 0, 1);
    grid->addWidget(gallery::chipAndCardSection(), 1, 1);
    grid->addWidget(gallery::progressSection(), 2, 0, 1, 2);
    grid->addWidget(gallery::dialogSection(), 3, 0, 1, 2);
    grid->addWidget(gallery::markdownSection(), 4, 0);
    grid->addWidget(gallery::navigationSection(), 4, 1);
    grid->addWidget(gallery::stateViewSection(), 5, 0, 1, 2);
    grid->addWidget(gallery::textSection(), 6, 0);
    grid->addWidget(gallery::lazyColumnSection(), 6, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Row 5 is the only one with a stretch factor, so it takes the height left over when the
    // window is taller than the page needs.
    grid->setRowStretch(5, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(page);
    // The page follows the viewport's width, which matters because the horizontal scroll bar is
    // off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* nav = new BottomNavBar(this);
    nav->addItem(QStringLiteral("home"), QStringLiteral("Home"));
    nav->addItem(QStringLiteral("folder"), QStringLiteral("Library"));
    nav->addItem(QStringLiteral("smart_toy"), QStringLiteral("Summaries"));
    nav->addItem(QStringLiteral("settings"), QStringLiteral("Settings"));
    // The window is the connection's context and nav is its child, so the captured pointers do not
    // outlive the connection.
    connect(nav, &BottomNavBar::itemSelected, this, [this, nav](int index) {
        MessageBar::show(this, QStringLiteral("Selected ") + nav->label(index), MessageKind::Success);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(scroll, 1);
    column->addWidget(nav);
    // The inset is read after the items are added, so it reflects the filled bar.
    MessageBarManager::of(this)->setBottomInset(nav->sizeHint().height());
}
