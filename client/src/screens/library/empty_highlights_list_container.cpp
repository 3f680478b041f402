#include "screens/library/empty_highlights_list_container.h"

#include "ui/icon.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 48;

} // namespace

EmptyHighlightsListContainer::EmptyHighlightsListContainer(QWidget* parent)
    : QWidget(parent)
    , heading_(new ui::TextLabel(tr("No Highlights Found"), ui::TextRole::Headline, this))
    , text_(new ui::TextLabel(tr("You don't have any highlights for this date."), ui::TextRole::Secondary,
                              this)) {
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::Icon::pixmap(QStringLiteral("bookmark_border"), kIconSize,
                                     ui::color(ui::tokens::SecondaryText), devicePixelRatioF()));
    icon->setAccessibleName(tr("Bookmark"));
    for (ui::TextLabel* label : {heading_, text_}) {
        label->setAlignment(Qt::AlignCenter);
        label->setSelectable(true);
    }

    auto* column = new QVBoxLayout(this);
    column->setSpacing(ui::tokens::SpaceS);
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(heading_);
    column->addWidget(text_);
    column->addStretch(1);
}
