#include "screens/summaries/summarization_screen.h"

#include "screens/summaries/summarization_form_screen.h"
#include "screens/summaries/summarization_page.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QVBoxLayout>

SummarizationScreen::SummarizationScreen(ScreenContext& context, QWidget* parent)
    : TabScreen(context, QStringLiteral("SummarizationScreen"), parent)
    , page_(new SummarizationPage(context, body()))
    , add_(new ui::IconButton(QStringLiteral("add"), tr("New Summary"), body())) {
    add_->setButtonStyle(ui::IconButtonStyle::floatingAction());
    add_->setAccessibleName(tr("New Summary"));
    connect(add_, &QAbstractButton::clicked, this,
            [this, &context] { navigation::openOverWindow(this, new SummarizationFormScreen(context)); });

    // The button floats over the list's bottom right corner: both share the one cell.
    auto* corner = new QVBoxLayout;
    corner->setContentsMargins(0, 0, ui::tokens::SpaceL, ui::tokens::SpaceL);
    corner->addWidget(add_, 0, Qt::AlignRight | Qt::AlignBottom);
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(page_, 0, 0, Qt::AlignHCenter);
    grid->addLayout(corner, 0, 0);
    add_->raise();
}
