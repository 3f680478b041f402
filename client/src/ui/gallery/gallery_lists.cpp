// The gallery's section for long lists built on demand.
#include "ui/card.h"
#include "ui/gallery/gallery_section.h"
#include "ui/gallery/gallery_sections.h"
#include "ui/lazy_column.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace gallery {

// Puts the list in a page inside a short scroll area, with a label below that tells how many items
// exist so far. The widgets start without a parent and get one as the layouts are attached to the
// card.
QWidget* lazyColumnSection() {
    constexpr int kItems = 1000;
    auto* counter = new QLabel;
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    auto* list = new ui::LazyColumn;
    list->setSpacing(ui::tokens::SpaceS);
    pageColumn->addWidget(list);
    pageColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    // The page follows the viewport's width and may grow taller than it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(240);
    // The callback makes one card per call and returns it without a parent. Indexes start at 0, so
    // index 0 reads "Item 1 of 1000".
    list->setItems(kItems, [](int index) {
        auto* card = new ui::Card;
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(card->contentMargins());
        inside->addWidget(new ui::TextLabel(
            QStringLiteral("Item %1 of %2, built when scrolled to").arg(index + 1).arg(kItems),
            ui::TextRole::Body));
        return card;
    });
    auto showCount = [counter, list] {
        counter->setText(QStringLiteral("%1 of %2 built").arg(list->builtCount()).arg(list->count()));
    };
    // Fills the label for the state right after setItems; later updates come from the signal.
    showCount();
    // The label is refreshed when the scroll range changes, as it does when the page's height
    // changes, not at each scroll step. The label is the context object, so the connection ends
    // with it.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, counter, showCount);

    auto* column = new QVBoxLayout;
    column->addWidget(caption(QStringLiteral("lazy column: 1000 items, built as they scroll into reach")));
    column->addWidget(scroll);
    column->addWidget(counter);
    return section(QStringLiteral("Lazy column"), column);
}

} // namespace gallery
