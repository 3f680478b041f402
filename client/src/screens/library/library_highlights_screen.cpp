#include "screens/library/library_highlights_screen.h"

#include "screens/capture/capture_highlight_screen.h"
#include "screens/library/highlights_list.h"
#include "ui/floating_action.h"
#include "ui/icon_button.h"
#include "ui/navigation.h"

LibraryHighlightsScreen::LibraryHighlightsScreen(ScreenContext& context, QWidget* parent)
    : TabScreen(context, QStringLiteral("LibraryHighlightsScreen"), parent)
    , list_(new HighlightsList(context, body()))
    , add_(ui::addFloatingAction(body(), list_, QStringLiteral("add"), tr("Add Highlight"))) {
    connect(add_, &QAbstractButton::clicked, this,
            [this, &context] { navigation::openOverWindow(this, new CaptureHighlightScreen(context)); });
}
