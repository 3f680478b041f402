#include "screens/home/home.h"

#include "screens/home/home_view.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kMinWidth = 316;
constexpr int kMaxWidth = 1420;

} // namespace

SmartHighlightScreen::SmartHighlightScreen(ScreenContext& context, QWidget* parent)
    : TabScreen(context, QStringLiteral("SmartHighlightScreen"), parent)
    , view_(new HomeView(context)) {
    auto* scroll = new QScrollArea(body());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    view_->setMinimumWidth(kMinWidth);
    view_->setMaximumWidth(kMaxWidth);
    centre->addStretch(0);
    centre->addWidget(view_, 1);
    centre->addStretch(0);
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll);
}
