/*
 * Puts the list page into the tab's body and floats the request button over it.
 */
#include "screens/summaries/summarization_screen.h"

#include "screens/summaries/summarization_form_screen.h"
#include "screens/summaries/summarization_page.h"
#include "ui/floating_action.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"

// page_ is declared before add_, so the page exists when the button is attached to it; each click
// builds a fresh form.
SummarizationScreen::SummarizationScreen(ScreenContext& context, QWidget* parent)
    : TabScreen(context, QStringLiteral("SummarizationScreen"), parent)
    , page_(new SummarizationPage(context, body()))
    , add_(ui::addFloatingAction(body(), page_, QStringLiteral("add"), tr("New Summary"))) {
    connect(add_, &QAbstractButton::clicked, this,
            [this, &context] { navigation::openOverWindow(this, new SummarizationFormScreen(context)); });
}
