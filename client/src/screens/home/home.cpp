/*
 * Fills the tab's body with a scrolling Home view. HomeView compares refreshWidget keys with the
 * same string that is passed to TabScreen here.
 */
#include "screens/home/home.h"

#include "screens/home/home_view.h"
#include "ui/centred_scroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

SmartHighlightScreen::SmartHighlightScreen(ScreenContext& context, QWidget* parent)
    : TabScreen(context, QStringLiteral("SmartHighlightScreen"), parent)
    , view_(new HomeView(context)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ui::contentColumnScroll(view_));
}
