#include "screens/summaries/empty_summaries_list_container.h"

#include "ui/icon.h"
#include "ui/text_label.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 64;

} // namespace

EmptySummariesListContainer::EmptySummariesListContainer(QWidget* parent)
    : QWidget(parent)
    , heading_(new ui::TextLabel(tr("No Summaries Found"), ui::TextRole::Headline, this))
    , text_(new ui::TextLabel(tr("You don't have any highlights for this search."), ui::TextRole::Secondary,
                              this)) {
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::Icon::pixmap(QStringLiteral("block"), kIconSize, ui::color(ui::tokens::SecondaryText),
                                     devicePixelRatioF()));
    icon->setAccessibleName(tr("Nothing found"));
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
